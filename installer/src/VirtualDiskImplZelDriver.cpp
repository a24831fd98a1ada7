/*
 * Mounts and unmounts a disk image through a driver's device controls, telling images apart by
 * their NT path. mount() empties the driver, picks a letter, sends the request, waits for its
 * completion, then lists the images again to learn the letter really used and polls until the
 * drive shows files. unmount() opens the device anew and looks the image up in the driver's list,
 * so no handle is kept between the two. They share imagePath, which identifies the image, and
 * mountPath, which is set once the driver lists it.
 */
#include "isomount/VirtualDiskImpl.h"

#include "WideText.h"

#include <gp/RegistryKey.h>
#include <oslayer/Com.h>
#include <oslayer/DeviceInterfaces.h>
#include <oslayer/DeviceIo.h>
#include <oslayer/DirectoryListing.h>
#include <oslayer/Unicode.h>

#include <chrono>
#include <cwctype>
#include <set>
#include <thread>

namespace zel::isomount {

using zel::installer::detail::narrow;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kLetterKey = "Software\\Velmora\\Orvane";
constexpr const char* kLetterValue = "DefaultDriveLetter";
// Means that there is no completion to wait for; zero would not do, since it is accepted as a
// handle.
constexpr std::uint64_t kNoHandle = ~0ULL;
constexpr const char* kMonitorClass = "{743A444F-0927-4AA3-9873-F87B2479782A}";
constexpr const char* kMonitorInterface = "{5FCDE039-ABBF-492D-BF91-1057836FF56B}";
constexpr zel::os::HResult kServerStarting = static_cast<zel::os::HResult>(0x800704D5);

// Opens the first present device of the driver; the HRESULT of the attempt.
zel::os::HResult openDriver(zel::os::DeviceFile& device)
{
    const std::vector<std::string> paths = zel::os::deviceInterfacePaths(kZelDriverInterfaceClass);
    if (paths.empty())
        return static_cast<zel::os::HResult>(0x80070002);
    return device.open(paths.front()) ? zel::os::hr::Ok : hresultFromError(static_cast<std::int32_t>(device.error()));
}

// A failed control and a reply that does not parse both give an empty list, so to the callers they
// look like a driver without images.
std::vector<MountedImage> listImages(zel::os::DeviceFile& device)
{
    std::vector<std::uint8_t> reply;
    std::size_t returned = 0;
    if (!device.control(kListControl, {}, reply, MountListReply::kMaxSize, returned))
        return {};
    return MountListReply::parse(reply.data(), returned).value_or(std::vector<MountedImage>{});
}

// The driver gets UTF-16 with the low byte first and a two-byte terminator: "C:" becomes 43 00 3A
// 00 00 00.
std::vector<std::uint8_t> wideWithZero(const std::wstring& text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : zel::os::utf8ToUtf16(narrow(text))) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool unmountRequest(zel::os::DeviceFile& device, const std::wstring& ntPath)
{
    std::vector<std::uint8_t> none;
    std::size_t returned = 0;
    return device.control(kUnmountControl, wideWithZero(ntPath), none, 0, returned);
}

// The driver's matching: equal lengths, every character ORed with 0x20.
bool samePath(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // 'A' (0x41) and 'a' (0x61) both become 0x61; '[' and '{' compare equal in the same way.
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    }
    return true;
}

bool letterTaken(char letter)
{
    // Bit 0 is drive A, so 'N' tests bit 13. The letter must be an upper-case A to Z for the shift
    // to be valid.
    return zel::os::logicalDrives() & (1u << (letter - 'A'));
}

bool showsFiles(const std::wstring& root)
{
    auto listing = zel::os::DirectoryListing::open(narrow(root));
    zel::os::FindEntry entry;
    while (listing && listing->next(entry)) {
        if (entry.name != "." && entry.name != "..")
            return true;
    }
    return false;
}

} // namespace

VirtualDiskImplZelDriver::~VirtualDiskImplZelDriver()
{
    unmount();
}

bool VirtualDiskImplZelDriver::mount()
{
    ZEL::GP::RegistryKey key;
    // A key that does not open is no failure: 'N' is then preferred and the letter is not stored
    // at the end.
    const bool keyOpen = key.open(kLetterKey, 0x17);
    zel::os::DeviceFile device;
    if (openDriver(device) != zel::os::hr::Ok)
        return false;

    // Mounting first unmounts every image the driver holds.
    std::set<char> unmounted;
    for (const MountedImage& image : listImages(device)) {
        unmounted.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(image.driveLetter))));
        unmountRequest(device, image.ntPath);
    }

    std::uint32_t stored = 0;
    // A missing value means 'N', while a stored 0 asks for the search for a free letter below.
    // Just the low byte counts, so 0x6E gives 'N'.
    std::uint32_t preferred = keyOpen && key.readDword(kLetterValue, stored) ? stored : 'N';
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(preferred & 0xFF)));
    // A letter that was just released may stay visible for a moment, so it gets up to a second to
    // disappear. After that the request goes out with it anyway.
    if (letter && unmounted.count(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))))) {
        const auto end = Clock::now() + std::chrono::seconds(1);
        while (letter >= 'A' && letter <= 'Z' && letterTaken(letter) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (letter == 0) {
        // N to Z come first, then C to M; with N and O taken the result is P. A and B are not
        // tried.
        for (char c = 'N'; c <= 'Z' && !letter; ++c)
            letter = letterTaken(c) ? 0 : c;
        for (char c = 'C'; c <= 'Z' && !letter; ++c)
            letter = letterTaken(c) ? 0 : c;
        if (!letter)
            return false;
    }

    const auto ntPath = toNtPath(imagePath);
    if (!ntPath)
        return false;
    MountRequest request;
    request.ntPath = zel::os::utf8ToUtf16(narrow(*ntPath));
    request.autoPlay = 1;
    request.driveLetter = letter;
    // The AutoPlay flag is set: the monitor keeps the shell quiet; its failure does not stop the mount.
    startAutorunMonitor();
    const auto bytes = request.bytes();
    std::vector<std::uint8_t> completion;
    std::size_t returned = 0;
    if (!device.control(kMountWithCompletionControl, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), completion,
            8, returned))
        return false;
    // Eight reply bytes form the handle, lowest byte first: 34 12 followed by zeros is 0x1234. Any
    // other length skips the wait.
    std::uint64_t handle = kNoHandle;
    if (returned == 8) {
        handle = 0;
        for (int i = 7; i >= 0; --i)
            handle = handle << 8 | completion[i];
    }
    if (handle != kNoHandle) {
        const bool signalled = zel::os::waitCompletion(handle, 60000);
        // Closed before the result is looked at, so that a timeout releases the handle too.
        zel::os::closeCompletion(handle);
        if (!signalled)
            return false; // the driver never completed
    }

    const MountedImage* mine = nullptr;
    // Must outlive the polling below, because mine points into it.
    const std::vector<MountedImage> images = listImages(device);
    for (const MountedImage& image : images) {
        if (samePath(image.ntPath, *ntPath))
            mine = &image;
    }
    if (!mine)
        return false;
    // Stores the letter the driver reports, which may differ from the requested one, as the next
    // mount's preference.
    if (keyOpen)
        key.setDword(kLetterValue, static_cast<std::uint32_t>(static_cast<unsigned char>(mine->driveLetter)));
    const wchar_t drive = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(mine->driveLetter)));
    mountPath = std::wstring(1, drive) + L":\\";

    // Until the drive shows files: a drive that opens but stays empty for 1.001 s is unreadable.
    const auto since = Clock::now();
    for (;;) {
        if (showsFiles(mountPath))
            return true;
        const auto elapsed = Clock::now() - since;
        zel::os::VolumeDevice volume;
        if (volume.open(std::string("\\\\.\\") + static_cast<char>(drive) + ":") && elapsed >= std::chrono::microseconds(1001000)) {
            unmountRequest(device, mine->ntPath);
            mountPath.clear();
            return false;
        }
        // Reached when the volume does not open: polling ends after 10.001 s, and no unmount
        // request is sent here.
        if (elapsed >= std::chrono::microseconds(10001000)) {
            mountPath.clear();
            return false;
        }
        std::this_thread::yield();
    }
}

bool VirtualDiskImplZelDriver::unmount()
{
    zel::os::DeviceFile device;
    const auto ntPath = toNtPath(imagePath);
    if (openDriver(device) != zel::os::hr::Ok || !ntPath)
        return false;
    for (const MountedImage& image : listImages(device)) {
        if (samePath(image.ntPath, *ntPath)) {
            const bool done = unmountRequest(device, image.ntPath);
            // A refused request keeps mountPath, as the image may still be mounted.
            if (done)
                mountPath.clear();
            return done;
        }
    }
    return false;
}

zel::os::HResult startAutorunMonitor()
{
    // COM needs no per-thread start here: the layer's activation works from any thread.
    const auto start = Clock::now();
    std::unique_ptr<zel::os::ComProxy> instance;
    zel::os::HResult last = zel::os::hr::Fail;
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        if (!instance) {
            last = zel::os::createInstance(kMonitorClass, kMonitorInterface, instance);
            // Waiting cannot register a class, so this ends at once; other creation failures are
            // retried within the 300 ms.
            if (last == zel::os::hr::ClassNotRegistered)
                return last;
            if (last < 0) {
                instance.reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
        }
        last = instance->call(0);
        if (last >= 0)
            return last;
        // An abort discards the instance and the next round creates a new one. A server that is
        // still starting keeps its instance and is called again.
        if (last == zel::os::hr::Abort)
            instance.reset();
        else if (last != kServerStarting)
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return last;
}

} // namespace zel::isomount
