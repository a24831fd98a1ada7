#include "PartFile.h"

#include "oslayer/Files.h"
#include "oslayer/HostPath.h"
#include "oslayer/Random.h"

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

/// Creates a new, empty file beside the target that did not exist before; empty when none could be made.
std::string createUniqueBeside(const std::string& target)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string candidate = target + "." + randomSuffix() + ".part";
        if (zel::os::createNewFile(candidate))
            return candidate;
        if (zel::os::entryExists(candidate))
            continue; // taken by another download: try another name
        break;
    }
    return std::string();
}

} // namespace

PartFile::PartFile(const std::string& targetPath)
    : m_target(targetPath)
{
    m_part = createUniqueBeside(m_target);
    const auto hostPart = m_part.empty() ? std::nullopt : zel::os::toHostPath(m_part);
    if (!hostPart) {
        discard();
        throw std::runtime_error("Could not open file: " + m_target);
    }
    try {
        m_stream = concurrency::streams::file_buffer<std::uint8_t>::open(*hostPart, std::ios::out | std::ios::binary)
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
    const auto written = zel::os::findFileRecord(m_part);
    if (!written || !zel::os::replaceFile(m_part, m_target))
        fail("Could not write to file: ");
    m_done = true;
    return written->size;
}

void PartFile::discard() noexcept
{
    if (m_done)
        return;
    m_done = true;
    if (!m_part.empty())
        zel::os::deleteFile(m_part);
    // The HTTP client may still hold the stream; the file is closed when the last holder lets go.
    m_stream = concurrency::streams::ostream();
}

void PartFile::fail(const char* what)
{
    discard();
    throw std::runtime_error(what + m_target);
}

} // namespace zel::cloud::sdk
