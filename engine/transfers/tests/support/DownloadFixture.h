/*
 * Joins the download manager, a file server and a message recorder so that a test can serve bytes,
 * run a job over them and check how it ended. The file entry that serve builds goes to run, which
 * schedules it with a Heard's callback and starts it. The manager's messages then collect in that
 * Heard, where the test thread blocks until the one it wants is there. Manager and network
 * settings are reached through shared instances, so TearDown puts back what one test could leave
 * for the next.
 */
#pragma once

#include "support/Peers.h"

#include <devservice/FileServer.h>
#include <transfers/DownloadManager2.h>
#include <transfers/Network.h>

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>

#include <gp/Digest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace transfers_test {

// The messages of one job, for bounded waits from the test thread. Like the engine, it restarts
// the job when it falls back to ready.
struct Heard {
    struct Message {
        std::int32_t message, value;
        std::shared_ptr<ZEL::PA::MessageData> data;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
    // run lets scheduleDownload fill this in, and the callback passes it to restartDownload, so
    // one Heard follows one job at a time.
    std::uint32_t job = 0;
    bool restart = true;

    // The returned function holds a bare pointer to this Heard, which therefore has to stay alive
    // and in place for as long as the job can send messages.
    ZEL::PX3::DownloadManager2::MessageCallback callback()
    {
        return [this](std::int32_t m, std::int32_t v, const std::shared_ptr<ZEL::PA::MessageData>& d) {
            {
                // The lock ends before restartDownload is called: if that call reported a message
                // on the same thread, locking this mutex a second time would deadlock.
                std::lock_guard<std::mutex> lock(mutex);
                messages.push_back({m, v, d});
            }
            changed.notify_all();
            if (m == ZEL::PX3::ConnectionBase::StateChanged && v == ZEL::PX3::ConnectionBase::Ready && restart)
                ZEL::PX3::DownloadManager2::instance().restartDownload(job);
        };
    }
    // Waits (bounded) for a message of that kind; its value, or -1 when none came.
    int waitFor(std::int32_t message, std::chrono::seconds bound = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        int value = -1;
        // The scan covers all stored messages from the first on, so one that arrived before the
        // wait is found too. With several of the same kind, the oldest gives the value, also on a
        // repeated call.
        changed.wait_for(lock, bound, [&] {
            for (const Message& m : messages)
                if (m.message == message) {
                    value = m.value;
                    return true;
                }
            return false;
        });
        return value;
    }
    // The final message: 2 received, 6 aborted or 7 error.
    Message waitForEnd(std::chrono::seconds bound = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Keeps message -1 when the bound runs out, so a comparison with an expected code fails
        // instead of hanging.
        Message end{-1, -1, nullptr};
        changed.wait_for(lock, bound, [&] {
            for (const Message& m : messages)
                if (m.message == 2 || m.message == 6 || m.message == 7) {
                    end = m;
                    return true;
                }
            return false;
        });
        return end;
    }
};

// A started platform library, the download manager with the folder "C:\Downloads" and a file
// server of "C:\served".
class DownloadTest : public ZEL::GP::test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        served = zel::test::hostOf("C:\\served");
        std::filesystem::create_directories(served);
        startServer({});
        manager().enable();
        ASSERT_EQ(manager().setDownloadDir(ZEL::GP::Path("C:\\Downloads")), 0);
        manager().setRetryDelay(std::chrono::milliseconds(5));
    }
    void TearDown() override
    {
        // Jobs are cleared while the server and the library are still there; the library itself
        // stops last, after the final calls to the manager and the network.
        manager().clear();
        server.reset();
        ZEL::PX3::Network::instance().setProxy({}, 0);
        ZEL::PX3::Network::instance().setTrustedCaFile({});
        StartedLibrary::TearDown();
    }
    // Replaces a running server and overwrites any root in the options. Call it before serve,
    // which takes the URL from the server current at that moment.
    void startServer(zel::devservice::FileServer::Options options)
    {
        server.reset();
        options.root = served;
        server = std::make_unique<zel::devservice::FileServer>(options);
        server->start();
    }

    static ZEL::PX3::DownloadManager2& manager() { return ZEL::PX3::DownloadManager2::instance(); }

    // A served file and its metalink entry.
    ZEL::PX3::FileInfo serve(const std::string& name, const std::string& bytes) const
    {
        zel::test::putFile("C:\\served\\" + name, bytes);
        ZEL::PX3::FileInfo file;
        file.name = name;
        file.size = bytes.size();
        file.hasSize = true;
        // Hash and size come from the same bytes that were written, so the entry matches the
        // served file until a test alters its copy.
        file.hashes["sha-256"] = ZEL::GP::digestHexOfBytes(bytes.data(), bytes.size(), ZEL::GP::DigestSha256);
        file.sources.push_back({server->urlOf(name), 1, ""});
        return file;
    }

    // Schedules and starts a job; 0 or the first failing code.
    int run(const std::vector<ZEL::PX3::FileInfo>& files, Heard& heard)
    {
        if (const int scheduled = manager().scheduleDownload(files, heard.callback(), heard.job))
            return scheduled;
        return manager().startDownload(heard.job);
    }

    static std::string hostIn(const std::string& name) { return zel::test::hostOf("C:\\Downloads\\" + name); }
    static bool exists(const std::string& name) { return std::filesystem::exists(hostIn(name)); }
    static std::uint64_t length(const std::string& name)
    {
        // With an error code the call does not throw: a part file that does not exist yet counts
        // as length 0, so a test can poll for it.
        std::error_code error;
        const auto size = std::filesystem::file_size(hostIn(name), error);
        return error ? 0 : size;
    }

    std::string served;
    std::unique_ptr<zel::devservice::FileServer> server;
};

} // namespace transfers_test
