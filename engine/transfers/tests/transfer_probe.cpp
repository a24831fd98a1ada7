// Runs one download job in a process of its own, so that a test can kill it mid-body or run it
// on a small volume: transfer_probe URL NAME SIZE SHA256 [FOLDER [FILL_AFTER]].
// FOLDER is the download folder (default C:\Downloads); once FILL_AFTER bytes have arrived, the
// probe fills the folder's volume to the last byte, as another program might. It prints
// "end <message> <value> <part length>" and exits 0 when the file arrived, 1 on any other end.
#include <transfers/DownloadManager2.h>

#include <gp/Library.h>
#include <oslayer/HostPath.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace {

void fillVolume(const std::string& hostFolder)
{
    std::ofstream filler(hostFolder + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 7)
        return 2;
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion))
        return 3;
    const std::string folder = argc > 5 ? argv[5] : "C:\\Downloads";
    const std::uint64_t fillAfter = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0;
    auto& manager = ZEL::PX3::DownloadManager2::instance();
    manager.enable();
    if (manager.setDownloadDir(ZEL::GP::Path(folder)) != 0)
        return 4;
    const std::string hostFolder = zel::os::toHostPath(folder).value_or(std::string());
    ZEL::PX3::FileInfo file;
    file.name = argv[2];
    file.size = std::strtoull(argv[3], nullptr, 10);
    file.hasSize = true;
    file.hashes["sha-256"] = argv[4];
    file.sources.push_back({argv[1], 1, ""});
    std::mutex mutex;
    std::condition_variable ended;
    int message = -1, value = -1;
    bool filled = false;
    std::uint32_t job = 0;
    const int scheduled = manager.scheduleDownload(
        {file},
        [&](std::int32_t m, std::int32_t v, const std::shared_ptr<ZEL::PA::MessageData>& data) {
            const auto* progress = dynamic_cast<const ZEL::PA::MsgProgressData*>(data.get());
            if (fillAfter && !filled && progress && progress->done >= fillAfter) {
                filled = true;
                fillVolume(hostFolder);
            }
            if (m != 2 && m != 6 && m != 7)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            message = m;
            value = v;
            ended.notify_all();
        },
        job);
    if (scheduled != 0 || manager.startDownload(job) != 0)
        return 5;
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [&] { return message >= 0; });
    }
    std::error_code error;
    const auto part = std::filesystem::file_size(hostFolder + "/" + file.name + ".part", error);
    std::cout << "end " << message << " " << value << " " << (error ? 0 : part) << std::endl;
    manager.clear();
    ZEL::GP::terminate();
    return message == 2 ? 0 : 1;
}
