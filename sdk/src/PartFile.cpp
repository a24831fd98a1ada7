#include "PartFile.h"

#include "oslayer/HostPath.h"
#include "oslayer/Random.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace zel::cloud::sdk {

namespace {

std::string randomSuffix()
{
    unsigned char bytes[6] = {};
    zel::os::randomBytes(bytes, sizeof(bytes));
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

/// Creates a new, empty file that did not exist before; empty when none could be made.
std::string createUniqueBeside(const std::string& hostTarget)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string candidate = hostTarget + "." + randomSuffix() + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

} // namespace

PartFile::PartFile(const std::string& targetPath)
    : m_target(targetPath)
{
    const auto host = zel::os::toHostPath(targetPath);
    if (!host)
        throw std::runtime_error("Could not open file: " + m_target);
    m_hostTarget = *host;
    m_hostPart = createUniqueBeside(m_hostTarget);
    if (m_hostPart.empty())
        throw std::runtime_error("Could not open file: " + m_target);
    try {
        m_stream = concurrency::streams::file_buffer<std::uint8_t>::open(m_hostPart, std::ios::out | std::ios::binary)
                       .get()
                       .create_ostream();
    } catch (const std::exception&) {
        discard();
        throw std::runtime_error("Could not open file: " + m_target);
    }
}

PartFile::~PartFile()
{
    discard();
}

std::uint64_t PartFile::commit()
{
    try {
        m_stream.close().wait();
    } catch (const std::exception&) {
        fail("Could not write to file: ");
    }
    struct stat info{};
    if (::stat(m_hostPart.c_str(), &info) != 0)
        fail("Could not write to file: ");
    if (std::rename(m_hostPart.c_str(), m_hostTarget.c_str()) != 0)
        fail("Could not write to file: ");
    m_done = true;
    return static_cast<std::uint64_t>(info.st_size);
}

void PartFile::discard() noexcept
{
    if (m_done)
        return;
    m_done = true;
    if (!m_hostPart.empty())
        ::unlink(m_hostPart.c_str());
    // The HTTP client may still hold the stream; the file is closed when the last holder lets go.
    m_stream = concurrency::streams::ostream();
}

void PartFile::fail(const char* what)
{
    discard();
    throw std::runtime_error(what + m_target);
}

} // namespace zel::cloud::sdk
