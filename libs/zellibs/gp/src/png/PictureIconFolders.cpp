/*
 * Loads an icon by looking for its name, with the extension made "png", in each folder in turn.
 * The first file that opens decides the result: if it fails to decode, later folders are not
 * tried.
 */
#include "gp/FileStream.h"
#include "gp/Path.h"
#include "gp/Picture.h"

#include <new>

namespace ZEL::UIA {

namespace {

// The name with the extension of its last part (the container item when it names one) made "png".
std::string pngName(const std::string& name)
{
    const std::size_t item = name.rfind('<');
    const std::size_t separator = name.find_last_of("\\/");
    std::size_t partStart = 0;
    if (item != std::string::npos)
        partStart = item + 1;
    else if (separator != std::string::npos)
        partStart = separator + 1;
    // A dot before the last part belongs to a folder: "v1.2\open" becomes "v1.2\open.png", while
    // "open.ico" becomes "open.png".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < partStart)
        return name + ".png";
    return name.substr(0, dot) + ".png";
}

} // namespace

bool Picture::loadFromIconFolders(const std::string& imageName, const std::vector<ZEL::GP::Path>& folders)
{
    const std::string fileName = pngName(imageName);
    for (const ZEL::GP::Path& folder : folders) {
        const ZEL::GP::Path file(folder.getDirectory() + fileName);
        ZEL::GP::FileStream stream;
        if (!stream.open(file, ZEL::GP::OpenRead, ZEL::GP::LockNone))
            continue;
        try {
            return loadPng(stream, true);
        } catch (const std::bad_alloc&) {
            // Running out of memory for the pixels is reported like a failed decode.
            return false;
        }
    }
    return false;
}

} // namespace ZEL::UIA
