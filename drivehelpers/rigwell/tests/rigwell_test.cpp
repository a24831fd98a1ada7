// Rigwell's command line, and the program on a fresh system root with a small INF.
#include "CommandLineSplitter.h"

#include "oslayer/Devices.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using zel::rigwell::splitCommandLine;

namespace {

using Arguments = std::vector<std::string>;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes any text one shell word. A single quote cannot be escaped inside single quotes, so each
// one closes the quoting, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
// Backslashes pass unchanged, which the Windows paths and ids here need.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The program with an argument vector; the layer joins it into the command line Rigwell splits.
ProgramRun rigwell(const Arguments& arguments)
{
    // Each run overwrites this file, so it holds the messages of the latest run only.
    const std::string errFile = zel::os::systemRoot() + "/rigwell.err";
    std::string command = shellQuoted(RIGWELL_PROGRAM);
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    ProgramRun run;
    FILE* pipe = ::popen((command + " 2>" + shellQuoted(errFile)).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.out += buffer;
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the program has ended and its messages are complete.
    run.err = zel::test::readFile(errFile);
    return run;
}

// Finds the last line that has text, ignoring newlines at the end: in "a\nb\n" the last other
// character is at 2 and the newline before it at 1, which leaves "b". Output that is empty or only
// newlines gives an empty string.
std::string lastLine(const std::string& out)
{
    const std::size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Lists the devices from the test's own process, so it shows what the finished program left in the
// shared table.
std::vector<zel::os::DeviceRecord> devices()
{
    std::vector<zel::os::DeviceRecord> list;
    EXPECT_TRUE(zel::os::listPresentDevices(list));
    return list;
}

// Exercises the INF reader: the class name has to be looked up in [Strings], a comment follows a
// value on the same line, and the provider has a semicolon inside quotes that starts no comment.
const char* const kInf = R"(; The virtual CD driver
[Version]
Signature = "$Windows NT$"
Class = %ClassName%      ; from [Strings]
ClassGUID = {4D36E965-E325-11CE-BFC1-08002BE10318}
Provider = "Velmora; Ltd"

[Strings]
ClassName = "CDROM"
)";

// A failed ASSERT leaves only this helper; the calling test goes on.
void putInf(const std::string& windowsPath, const std::string& content = kInf)
{
    ASSERT_TRUE(zel::test::writeFile(*zel::os::toHostPath(windowsPath), content));
}

} // namespace

TEST(RigwellCommandLine, SplitsAsTheProgramAlwaysHas)
{
    // The case of mixed quotes, step by step: the double quote opens, the single quote before b
    // closes, the next double quote opens again and so keeps the blank before c, and the single
    // quote after c closes. The blank before d then splits.
    const struct {
        const char* line;
        Arguments expected;
    } cases[] = {
        {"Rigwell instroot ZEL\\Cd C:\\d.inf", {"Rigwell", "instroot", "ZEL\\Cd", "C:\\d.inf"}},
        {"  Rigwell\t copyinf   x  ", {"Rigwell", "copyinf", "x"}},
        {"R \"C:\\Program Files\\X\\drv.inf\"", {"R", "C:\\Program Files\\X\\drv.inf"}},
        {"R 'a b' c", {"R", "'a b'", "c"}}, // single quotes group and stay
        {"R \"a 'b\" c' d", {"R", "a 'b\" c'", "d"}}, // both kinds toggle one state
        {"R \"\"x\"\"", {"R", "\"x\""}}, // one quote off each end only
        {"R a\"b c\"d", {"R", "a\"b c\"d"}}, // quotes inside stay
        {"R \"a b\tc", {"R", "a b\tc"}}, // an unclosed quote runs to the end
        {"0 1 2 3 4 5 6 7 8 9 10 11", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
}

// The cases share one device table and run in order, so `devices` is a running total: it starts at
// 2, grows to 3 and 4 with the two new ids, and falls to 3 with the removal. Moving or adding a
// case changes the counts after it.
TEST(RigwellProgram, CommandsOverTheDeviceTable)
{
    putInf("C:\\drivers\\vcd.inf");
    putInf("C:\\Program Files\\X\\drv.inf");
    // A device that carries "ZEL\Cd" first, and one that carries "ZEL\Second" only second.
    std::string existing, other;
    ASSERT_TRUE(zel::os::createRootDevice("CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}", {"ZEL\\Cd"}, existing));
    // The id in second place is the point of this device: installing ZEL\Second must not take it
    // for a match and has to create a third device.
    ASSERT_TRUE(zel::os::createRootDevice("Net", "{4D36E972-E325-11CE-BFC1-08002BE10318}", {"PCI\\X", "ZEL\\Second"}, other));

    const struct {
        const char* what;
        Arguments arguments;
        const char* hresult;
        std::size_t devices;
    } cases[] = {
        {"only the command", {"instroot"}, "HRESULT 0x80070057", 2},
        {"an id a device carries first", {"instroot", "ZEL\\Cd", "C:\\drivers\\vcd.inf"}, "HRESULT 0x00000000", 2},
        {"an id a device carries only second", {"instroot", "ZEL\\Second", "C:\\drivers\\vcd.inf"}, "HRESULT 0x00000000", 3},
        {"a quoted INF path with spaces", {"instroot", "ZEL\\Spaces", "C:\\Program Files\\X\\drv.inf"}, "HRESULT 0x00000000", 4},
        {"a single quote is kept", {"instroot", "ZEL\\Quote", "'C:\\drivers\\vcd.inf'"}, "HRESULT 0x80070002", 4},
        {"a missing INF", {"instroot", "ZEL\\Missing", "C:\\drivers\\none.inf"}, "HRESULT 0x80070002", 4},
        {"another case of the command", {"Instroot", "ZEL\\Cd", "C:\\drivers\\vcd.inf"}, "HRESULT 0x80070057", 4},
        {"too few arguments for instroot", {"instroot", "ZEL\\Cd"}, "HRESULT 0x80070057", 4},
        {"an id of 198 characters", {"instroot", std::string(198, 'I'), "C:\\drivers\\vcd.inf"}, "HRESULT 0x80070057", 4},
        {"removal of an unknown id", {"removebyhwid", "ZEL\\Unknown"}, "HRESULT 0x00000000", 4},
        {"removal of a first id", {"removebyhwid", "ZEL\\Spaces"}, "HRESULT 0x00000000", 3},
        {"copyinf", {"copyinf", "C:\\drivers\\vcd.inf"}, "HRESULT 0x00000000", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = rigwell(c.arguments);
        EXPECT_EQ(lastLine(run.out), c.hresult);
        // The exit status is the HRESULT's low byte, never 0 for a failure.
        const unsigned value = std::stoul(std::string(c.hresult).substr(10), nullptr, 16);
        // The text before the digits is ten characters long, so the number starts there.
        // 0x80070057 gives status 0x57, which is 87, and 0x80070002 gives 2.
        EXPECT_EQ(run.status, value == 0 ? 0 : static_cast<int>(value & 0xFF));
        EXPECT_EQ(devices().size(), c.devices);
    }
    // The usage box went to stderr for the line without arguments only.
    EXPECT_NE(rigwell({"instroot"}).err.find("Usage: RIGWELL [instroot/copyinf/updatedrv/removebyhwid] [args]"),
        std::string::npos);

    // The matched device got the INF from the driver store, with no second device; the second-id
    // device was left alone and a ROOT device made for that id.
    const std::string stored = "C:\\Windows\\INF\\oem0.inf";
    for (const zel::os::DeviceRecord& device : devices()) {
        SCOPED_TRACE(device.instanceId);
        if (device.instanceId == existing || device.instanceId == other) {
            // Matched first, or carrying the id second: the update reached both.
            EXPECT_EQ(device.installedInf, stored);
        }
        // Compares the whole list, so only the newly made device fits; the one that carries this
        // id second has two entries. Its class in the instance id comes from the INF.
        if (device.hardwareIds == std::vector<std::string>{"ZEL\\Second"}) {
            EXPECT_EQ(device.instanceId.rfind("ROOT\\CDROM\\", 0), 0u);
            EXPECT_EQ(device.installedInf, stored);
        }
    }
    // The same content keeps its name in the store; another content gets the next.
    std::string name;
    // This file was written with the same content as vcd.inf under another path, so the store must
    // go by content and not by name.
    ASSERT_TRUE(zel::os::copyOemInf("C:\\Program Files\\X\\drv.inf", name));
    EXPECT_EQ(name, stored);
    // One added comment line is enough to make it another content.
    putInf("C:\\drivers\\new.inf", std::string(kInf) + "; changed\n");
    ASSERT_TRUE(zel::os::copyOemInf("C:\\drivers\\new.inf", name));
    EXPECT_EQ(name, "C:\\Windows\\INF\\oem1.inf");
}

TEST(RigwellProgram, UpdatesAndRemovalsEndWithZeroButSayWhenTheyFail)
{
    putInf("C:\\drivers\\vcd.inf");
    // No device has this id, so the update fails, yet the exit status and the printed HRESULT say
    // success; only stderr tells.
    const ProgramRun none = rigwell({"updatedrv", "ZEL\\Nothing", "C:\\drivers\\vcd.inf"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(lastLine(none.out), "HRESULT 0x00000000");
    EXPECT_EQ(none.err, "Rigwell: driver update failed: 0xE000020B\n");
    // The id is still unknown here, but the error is a different one: the missing INF is noticed
    // before the missing device.
    const ProgramRun missing = rigwell({"updatedrv", "ZEL\\Nothing", "C:\\drivers\\none.inf"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.err, "Rigwell: driver update failed: 0x80070002\n");
}

// Starts the second program without waiting for the first, so both may work on the device table
// and the driver store at the same time.
TEST(RigwellProgram, TwoAtOnceBothComplete)
{
    putInf("C:\\drivers\\vcd.inf");
    // The id stands outside quotes in the shell command, where two backslashes become one: the
    // program receives ZEL\One and ZEL\Two.
    const std::string command = std::string("'") + RIGWELL_PROGRAM + "' instroot ZEL\\\\";
    FILE* first = ::popen((command + "One 'C:\\drivers\\vcd.inf'").c_str(), "r");
    FILE* second = ::popen((command + "Two 'C:\\drivers\\vcd.inf'").c_str(), "r");
    ASSERT_TRUE(first && second);
    char buffer[256];
    std::string out;
    // The outputs are read one after the other. The second program's short line waits in its pipe
    // meanwhile, so the joined text does not depend on which one ends first.
    while (std::fgets(buffer, sizeof buffer, first))
        out += buffer;
    while (std::fgets(buffer, sizeof buffer, second))
        out += buffer;
    EXPECT_EQ(WEXITSTATUS(::pclose(first)), 0);
    EXPECT_EQ(WEXITSTATUS(::pclose(second)), 0);
    EXPECT_EQ(out, "HRESULT 0x00000000\nHRESULT 0x00000000\n");
    const std::vector<zel::os::DeviceRecord> list = devices();
    ASSERT_EQ(list.size(), 2u);
    // Both numbers must be present, which shows that neither program took the other's. Which id
    // got which number depends on timing, so it is not checked.
    EXPECT_EQ(list[0].instanceId, "ROOT\\CDROM\\0000");
    EXPECT_EQ(list[1].instanceId, "ROOT\\CDROM\\0001");
}
