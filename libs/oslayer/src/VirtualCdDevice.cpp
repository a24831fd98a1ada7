/*
 * Plays the part of a virtual CD driver, answering in Windows terms: interface paths, control
 * codes and Win32 error numbers. DeviceFile::open matches a path against the present devices and
 * keeps the instance id; control needs that id and hands each code to the mount, unmount or list
 * function. The mounted images are kept in a text file under the system root, which ImageTable
 * reads and changes under a lock, so processes share one list. A mount may also return an event
 * handle for waitCompletion, to be released with closeCompletion.
 */
#include "oslayer/DeviceInterfaces.h"

#include "oslayer/AsciiText.h"

#include "oslayer/Devices.h"
#include "oslayer/Drives.h"
#include "oslayer/FileHandle.h"
#include "oslayer/HostPath.h"
#include "oslayer/SystemRoot.h"
#include "oslayer/Unicode.h"
#include "oslayer/VirtualDisk.h"

#include <cctype>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel::os {

namespace {

constexpr const char* kVirtualCdInterfaceClass = "{8cb8d529-0c4c-442d-8175-a27f7670b0f0}";
constexpr std::uint32_t kMount = 0x2AC284;
constexpr std::uint32_t kMountWithCompletion = 0x2AC2C8;
constexpr std::uint32_t kUnmount = 0x2AC288;
constexpr std::uint32_t kList = 0x2AC2C4;
constexpr std::size_t kRequestSize = 2056;

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorAlreadyAssigned = 85;
constexpr std::uint32_t kErrorMoreData = 234;

// A device counts only when it is present, has an installed INF and belongs to the "cdrom" class,
// whatever its case.
bool exposesVirtualCd(const DeviceRecord& device)
{
    return device.present && !device.installedInf.empty() && zel::os::asciiLower(device.className) == "cdrom";
}

// "ROOT\CDROM\0000" becomes "\\?\root#cdrom#0000#" followed by the class GUID.
std::string interfacePathOf(const std::string& instanceId)
{
    std::string id = zel::os::asciiLower(instanceId);
    for (char& c : id)
        c = c == '\\' ? '#' : c;
    return "\\\\?\\" + id + "#" + kVirtualCdInterfaceClass;
}

// The images the driver holds: one "letter<TAB>NT path (UTF-8)" line each, in mount order.
struct Image {
    char letter;
    std::u16string ntPath;
};

std::string imagesFile()
{
    return systemRootPath("devices/virtualcd-images.txt");
}

// Every change holds the file's lock, so two processes never interleave their updates.
class ImageTable {
public:
    ImageTable()
    {
        // Creating comes first, for the first use; if that leaves the file closed, the existing
        // one is opened.
        m_file.open(imagesFile(), FileHandle::Access::CreateNew);
        if (!m_file.isOpen())
            m_file.open(imagesFile(), FileHandle::Access::Update);
        m_file.lockExclusive(true);
        std::string text;
        char buffer[4096];
        // Reading starts only after the lock is requested, so the list includes what an earlier
        // holder saved.
        m_file.seek(0, SEEK_SET);
        for (std::uint64_t got; (got = m_file.read(buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Lines without a tab behind the letter are skipped, and the next save drops them from
            // the file.
            if (line.size() >= 2 && line[1] == '\t')
                images.push_back({line[0], utf8ToUtf16(line.substr(2))});
        }
    }
    // The lock lasts as long as the object, so a change and its save belong within one table's
    // lifetime.
    ~ImageTable() { m_file.unlock(); }

    // Rewrites the whole file from images. Nothing calls this automatically, so a change to the
    // list is lost without it.
    void save()
    {
        std::string text;
        for (const Image& image : images)
            text += std::string(1, image.letter) + "\t" + utf16ToUtf8(image.ntPath) + "\n";
        FileHandle out;
        out.open(imagesFile(), FileHandle::Access::WriteTruncate);
        out.write(text.data(), text.size());
    }

    std::vector<Image> images;

private:
    FileHandle m_file;
};

// Reads little-endian UTF-16 up to a zero unit, the limit or the end of the bytes, whichever comes
// first; an odd last byte is ignored.
std::u16string wideAt(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t limit)
{
    std::u16string text;
    for (std::size_t at = from; at + 1 < limit && at + 1 < bytes.size(); at += 2) {
        const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Writes the lowest byte first. The buffer must already reach to at + 4.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The request has a fixed size, with the path in its first 2048 bytes and the drive letter at byte
// 2049. All checks come before the first change, and the image is recorded last, so a failed
// extraction leaves no entry in the list.
std::uint32_t mountImage(const std::string& instanceId, const std::vector<std::uint8_t>& input)
{
    if (input.size() != kRequestSize)
        return kErrorInvalidParameter;
    const std::u16string ntPath = wideAt(input, 0, 2048);
    const char letter = static_cast<char>(std::toupper(input[2049]));
    if (letter < 'A' || letter > 'Z')
        return kErrorInvalidParameter;
    const std::u16string dosPrefix = u"\\??\\";
    if (ntPath.rfind(dosPrefix, 0) != 0)
        return kErrorFileNotFound; // a network image cannot be reached from here
    const auto host = toHostPath(utf16ToUtf8(ntPath.substr(dosPrefix.size())));
    if (!host)
        return kErrorFileNotFound;
    // Bit 0 stands for A, so letter D tests bit 3.
    if (logicalDrives() & (1u << (letter - 'A')))
        return kErrorAlreadyAssigned;
    // Taken before the extraction, so the table stays open until the new entry is saved.
    ImageTable table;
    if (const std::uint32_t error = extractImageToDrive(*host, letter))
        return error;
    attachDriveLetter(instanceId, letter);
    table.images.push_back({letter, ntPath});
    table.save();
    return 0;
}

// Here the whole input is the path. It must equal the mounted one unit for unit, so a difference
// in case gives "file not found".
std::uint32_t unmountImage(const std::vector<std::uint8_t>& input)
{
    const std::u16string ntPath = wideAt(input, 0, input.size());
    ImageTable table;
    for (auto image = table.images.begin(); image != table.images.end(); ++image) {
        if (image->ntPath == ntPath) {
            removeImageDrive(image->letter);
            detachDriveLetter(image->letter);
            // The erase comes after the last use of the entry, and the return keeps the loop from
            // using the invalid iterator.
            table.images.erase(image);
            table.save();
            return 0;
        }
    }
    return kErrorFileNotFound;
}

// The reply has a 12-byte header with the image count at byte 8, then 8 bytes per image with its
// letter and the offset of its path, then the zero-terminated paths. With one image the path
// starts at byte 20, with two the first starts at 28.
std::vector<std::uint8_t> listReply()
{
    ImageTable table;
    std::vector<std::uint8_t> out(12 + 8 * table.images.size(), 0);
    put32(out, 0, 1);
    put32(out, 8, static_cast<std::uint32_t>(table.images.size()));
    for (std::size_t i = 0; i < table.images.size(); ++i) {
        out[12 + 8 * i] = static_cast<std::uint8_t>(table.images[i].letter);
        // The buffer's present size is just where the path appended next will begin.
        put32(out, 12 + 8 * i + 4, static_cast<std::uint32_t>(out.size()));
        for (const char16_t c : table.images[i].ntPath) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

} // namespace

// Any other interface class, or a failed device listing, gives an empty list.
std::vector<std::string> deviceInterfacePaths(const std::string& interfaceClassGuid)
{
    std::vector<std::string> paths;
    if (zel::os::asciiLower(interfaceClassGuid) != kVirtualCdInterfaceClass)
        return paths;
    std::vector<DeviceRecord> devices;
    if (!listPresentDevices(devices))
        return paths;
    for (const DeviceRecord& device : devices) {
        if (exposesVirtualCd(device))
            paths.push_back(interfacePathOf(device.instanceId));
    }
    return paths;
}

// One bit per letter, so drives A and C give 0x5. The shift relies on the table holding capital
// letters.
std::uint32_t logicalDrives()
{
    std::uint32_t mask = 0;
    for (const DriveEntry& drive : driveTable())
        mask |= 1u << (drive.letter - 'A');
    return mask;
}

// No system handle is opened; the object just remembers the device's instance id. A failed open
// also clears the id of an earlier one.
bool DeviceFile::open(const std::string& interfacePath)
{
    m_instanceId.clear();
    std::vector<DeviceRecord> devices;
    if (listPresentDevices(devices)) {
        for (const DeviceRecord& device : devices) {
            if (exposesVirtualCd(device) && zel::os::asciiLower(interfacePathOf(device.instanceId)) == zel::os::asciiLower(interfacePath))
                m_instanceId = device.instanceId;
        }
    }
    m_error = m_instanceId.empty() ? kErrorFileNotFound : 0;
    return !m_instanceId.empty();
}

// Returns true when m_error is 0. Even on false, output may hold data, as with a list that did not
// fit.
bool DeviceFile::control(std::uint32_t code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output,
    std::size_t outputSize, std::size_t& returned)
{
    returned = 0;
    output.clear();
    if (m_instanceId.empty()) {
        m_error = 6; // ERROR_INVALID_HANDLE
        return false;
    }
    switch (code) {
    case kMount:
        m_error = mountImage(m_instanceId, input);
        break;
    case kMountWithCompletion:
        // Tested before mounting, so that a buffer too small for the handle does not leave an
        // image mounted.
        if (outputSize < 8) {
            m_error = kErrorInvalidParameter;
            break;
        }
        m_error = mountImage(m_instanceId, input);
        if (m_error == 0) {
            // The driver completes at once here; the handle is already signalled.
            const int event = ::eventfd(1, EFD_CLOEXEC);
            // All bits set is the invalid handle value of Windows; it stays in place if no event
            // could be made, while the mount still counts as done.
            output.assign(8, 0xFF);
            if (event >= 0) {
                for (int i = 0; i < 8; ++i)
                    output[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(event) >> (8 * i));
            }
            returned = 8;
        }
        break;
    case kUnmount:
        m_error = unmountImage(input);
        break;
    case kList: {
        std::vector<std::uint8_t> reply = listReply();
        // A short buffer gets the beginning of the list together with the error, and returned
        // tells how many bytes that is.
        if (reply.size() > outputSize) {
            m_error = kErrorMoreData;
            reply.resize(outputSize);
        } else {
            m_error = 0;
        }
        output = std::move(reply);
        returned = output.size();
        break;
    }
    default:
        m_error = kErrorInvalidFunction;
    }
    return m_error == 0;
}

// The event is polled but never read, so it stays signalled and later waits succeed too. A timeout
// of 0xFFFFFFFF becomes -1, which waits without end; a timeout or an interrupting signal gives
// false.
bool waitCompletion(std::uint64_t handle, std::uint32_t timeoutMs)
{
    pollfd wait{static_cast<int>(handle), POLLIN, 0};
    return ::poll(&wait, 1, static_cast<int>(timeoutMs)) == 1 && (wait.revents & POLLIN);
}

// Takes the handle that a mount with completion returned, and must be called once for it.
void closeCompletion(std::uint64_t handle)
{
    ::close(static_cast<int>(handle));
}

} // namespace zel::os
