// Container files over hostile bytes: opening, the name, the metadata, the tables of contents and
// every listed item, read through a stream as the programs read them (and, where an item is a
// container itself, its own items). Every read stays inside its item and the file.
#include "StartedLibrary.h"

#include <gp/FileContainerStorage.h>
#include <gp/FileStream.h>
#include <gp/FileType.h>
#include <gp/Path.h>
#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>

#include <string>
#include <vector>

using namespace ZEL::GP;

namespace {

const std::string kFile = "C:\\fuzz\\Lib.ctr";
std::string g_host;

Path filePath(const std::string& windowsText)
{
    Path path(windowsText);
    path.setFileType(FileType::byIndex(0));
    return path;
}

// The sub-path that selects an item: by name where the name can be spelled, else by number.
std::string selector(const ContainerItem& item)
{
    if (!item.name.empty() && item.name.find_first_of("<>") == std::string::npos)
        return "<" + item.name;
    return "<<" + std::to_string(item.id) + ">";
}

void readItems(const std::string& containerText, std::uint64_t fileSize, int depth)
{
    FileContainerStorage container;
    if (!container.open(filePath(containerText), OpenRead))
        return;
    container.name();
    std::vector<std::uint8_t> metadata;
    if (container.readMetadata(metadata, false))
        fuzz::check(metadata.size() <= fileSize, "the metadata is longer than the file");
    std::vector<ContainerItem> items;
    container.listItems(items);
    container.close();

    std::vector<char> buffer(4096);
    std::size_t tried = 0;
    for (const ContainerItem& item : items) {
        if (++tried > 16)
            break;
        const std::string itemText = containerText + selector(item);
        FileStream stream;
        if (!stream.open(filePath(itemText), OpenRead, LockNone))
            continue;
        std::uint64_t total = 0;
        for (int round = 0; round < 64; ++round) {
            const std::uint64_t got = stream.read(buffer.data(), buffer.size());
            fuzz::check(got <= buffer.size(), "a read gives more than asked");
            if (got == 0)
                break;
            total += got;
        }
        fuzz::check(total <= fileSize, "an item gives more bytes than its file holds", itemText);
        stream.close();
        if (depth < 2)
            readItems(itemText, fileSize, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    g_host = zel::os::toHostPath(kFile).value_or("");
    fuzz::check(!g_host.empty(), "no host path for the input file");
    zel::os::makeHostFolders(g_host.substr(0, g_host.rfind('/')));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeHostFile(g_host, data, size);
    readItems(kFile, size, 0);
    return 0;
}
