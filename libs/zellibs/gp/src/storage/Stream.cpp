/*
 * Adds byte and 32-bit integer access on top of a storage; without one, transfers give 0. Integers
 * are built from single bytes, so the result does not depend on the machine. A byteOrder of 1 puts
 * the lowest byte first, any other value the highest.
 */
#include "gp/Stream.h"

namespace ZEL::GP {

namespace {

std::uint32_t swapBytes(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

std::uint64_t Stream::read(void* buffer, std::uint64_t n)
{
    return m_storage ? m_storage->read(buffer, n) : 0;
}

std::uint64_t Stream::write(const void* buffer, std::uint64_t n)
{
    return m_storage ? m_storage->write(buffer, n) : 0;
}

std::uint32_t Stream::readByte()
{
    std::uint8_t b = 0;
    read(&b, 1);
    return b;
}

void Stream::writeByte(std::int32_t value) { writeByte(std::uint32_t(value)); }

void Stream::writeByte(std::uint32_t value)
{
    std::uint8_t b = std::uint8_t(value);
    write(&b, 1);
}

// Bytes that could not be read stay zero, and no error is returned. The bytes 01 00 00 00 give 1
// with byteOrder 1 and 0x01000000 otherwise.
std::uint32_t Stream::readUInt32()
{
    std::uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    std::uint32_t v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16)
        | (std::uint32_t(b[3]) << 24);
    return byteOrder == 1 ? v : swapBytes(v);
}

std::int32_t Stream::readInt32() { return std::int32_t(readUInt32()); }

void Stream::writeUInt32(std::uint32_t value)
{
    std::uint32_t v = byteOrder == 1 ? value : swapBytes(value);
    std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    write(b, 4);
}

void Stream::writeInt32(std::int32_t value) { writeUInt32(std::uint32_t(value)); }

} // namespace ZEL::GP
