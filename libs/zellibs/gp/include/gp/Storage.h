#pragma once

#include <cstdint>

namespace ZEL::GP {

// Open modes; the value 2 is the writable bit.
enum OpenMode : std::int32_t {
    OpenModeNone = 0,
    OpenRead = 1,
    OpenWrite = 2,
    OpenUpdate = 3
};
enum StorageState : std::int32_t {
    StateClosed = 0,
    StateOk = 1,
    StateEndOfFile = 2,
    StateError = 3
};
enum SeekOrigin : std::int32_t {
    SeekBegin = 0,
    SeekCurrent = 1,
    SeekEnd = 2
};
// Whole-file lock taken at open: none, exclusive or fail at once, exclusive waiting until granted.
enum LockKind : std::int32_t {
    LockNone = 0,
    LockExclusiveNoWait = 1,
    LockExclusiveWait = 2
};

// A positioned byte source and sink with an open mode and a state. No operation throws: failures
// show as a short or zero count, -1 from tell and the error state. One thread at a time.
class IStorage {
public:
    virtual ~IStorage() = default;

    virtual bool isOpen() const { return m_state != StateClosed; }
    virtual std::uint64_t read(void* buffer, std::uint64_t n) = 0;
    virtual std::uint64_t write(const void* buffer, std::uint64_t n) = 0;
    // Low 32 bits of tell, for callers that only know small positions.
    virtual std::int32_t position() { return std::int32_t(tell()); }
    virtual std::int64_t tell() = 0;
    virtual void seek(std::int32_t offset, std::int32_t origin) { seek(std::int64_t(offset), origin); }
    virtual void seek(std::int64_t offset, std::int32_t origin) = 0;

    std::int32_t mode() const { return m_mode; }
    std::int32_t state() const { return m_state; }
    void setState(std::int32_t state) { m_state = state; }
    // Reads and writes do anything only when the state is ok or end of file.
    bool isUsable() const { return m_state == StateOk || m_state == StateEndOfFile; }
    bool isWritable() const { return (m_mode & OpenWrite) != 0; }

protected:
    std::int32_t m_mode = OpenModeNone;
    std::int32_t m_state = StateClosed;
};

} // namespace ZEL::GP
