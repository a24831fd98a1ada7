#pragma once

#include "engine/Engine.h"
#include "engine/EngineLogStream.h"
#include "engine/StaticCommunicator.h"

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>
#include <testsupport/TempDir.h>

#include <gp/RegistryKey.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace engine_test {

// A started platform library on the test's own system root; the engine and the communicator are
// taken down again after each test, whatever it did.
class EngineTest : public ZEL::GP::test::StartedLibrary {
protected:
    void TearDown() override
    {
        ZEL::PA::deinitializeCommunicator();
        ZEL::PX3::Engine::instance().deInit();
        StartedLibrary::TearDown();
    }

    // Writes values of the engine's user key ("Software\Velmora\Praxide" of the current user).
    static void setUserDword(const std::string& name, std::uint32_t value)
    {
        ZEL::GP::RegistryKey key;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Praxide", 15));
        ASSERT_TRUE(key.setDword(name, value));
    }
    static void setUserString(const std::string& name, const std::string& value)
    {
        ZEL::GP::RegistryKey key;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Praxide", 15));
        ASSERT_TRUE(key.setString(name, value));
    }
    static void setMachineString(const std::string& name, const std::string& value)
    {
        ZEL::GP::RegistryKey key;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Praxide", 16 | 4 | 2 | 1));
        ASSERT_TRUE(key.setString(name, value));
    }

    // The deciphered lines of a log file after its header, and the header.
    static std::vector<std::string> logLines(const std::string& windowsPath, std::string* header = nullptr)
    {
        const std::string text = zel::test::readFile(zel::test::hostOf(windowsPath));
        const std::size_t end = text.find("\n\n");
        if (header)
            *header = end == std::string::npos ? text : text.substr(0, end + 2);
        std::vector<std::string> lines;
        if (end == std::string::npos)
            return lines;
        std::istringstream in(text.substr(end + 2));
        for (std::string line; std::getline(in, line);)
            lines.push_back(ZEL::PX3::blowfishTextWithKey(line, ZEL::PX3::logKey(), true));
        return lines;
    }
};

} // namespace engine_test
