// Runs one download job in a process of its own, so that a test can kill it mid-body:
// transfer_probe URL NAME SIZE SHA256. Exits 0 when the file arrived, 1 on any other end.
#include <transfers/DownloadManager2.h>

#include <gp/Library.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion))
        return 3;
    auto& manager = ZEL::PX3::DownloadManager2::instance();
    manager.enable();
    if (manager.setDownloadDir(ZEL::GP::Path("C:\\Downloads")) != 0)
        return 4;
    ZEL::PX3::FileInfo file;
    file.name = argv[2];
    file.size = std::strtoull(argv[3], nullptr, 10);
    file.hasSize = true;
    file.hashes["sha-256"] = argv[4];
    file.sources.push_back({argv[1], 1, ""});
    std::mutex mutex;
    std::condition_variable ended;
    int result = -1;
    std::uint32_t job = 0;
    const int scheduled = manager.scheduleDownload(
        {file},
        [&](std::int32_t message, std::int32_t, const std::shared_ptr<ZEL::PA::MessageData>&) {
            if (message != 2 && message != 6 && message != 7)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            result = message == 2 ? 0 : 1;
            ended.notify_all();
        },
        job);
    if (scheduled != 0 || manager.startDownload(job) != 0)
        return 5;
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return result >= 0; });
    manager.clear();
    ZEL::GP::terminate();
    return result;
}
