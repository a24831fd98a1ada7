#include "logging/FileLoggerImpl.h"

#include "logging/LogLineBuffer.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace zel::cloud::client {

namespace {

std::atomic<std::uint64_t> nextLoggerId{1};

constexpr std::size_t kFlushBytes = 256 * 1024;
constexpr std::chrono::milliseconds kFirstSleep{16};
constexpr std::chrono::milliseconds kLongestSleep{1000};

// The buffer this thread logs into, for the logger it last logged to; closed when the thread ends
// or moves to another logger, so that the writer can let it go once it is empty.
struct ThreadBuffer {
    std::uint64_t loggerId = 0;
    std::shared_ptr<LogLineBuffer> buffer;

    void replace(std::uint64_t id, std::shared_ptr<LogLineBuffer> next)
    {
        if (buffer)
            buffer->close();
        loggerId = id;
        buffer = std::move(next);
    }
    ~ThreadBuffer()
    {
        if (buffer)
            buffer->close();
    }
};

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

FileLoggerImpl::FileLoggerImpl()
    : m_id(nextLoggerId.fetch_add(1))
{
}

FileLoggerImpl::~FileLoggerImpl()
{
    if (const QtMessageHandler previous = m_previousHandler.load()) {
        // Messages logged during the rest of the shutdown go to the previous handler only.
        const QtMessageHandler current = qInstallMessageHandler(previous);
        if (current != &FileLoggerImpl::messageHandler)
            qInstallMessageHandler(current);
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopping.store(true);
        m_sleeping.store(false);
    }
    m_wake.notify_one();
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(m_buffersMutex);
        writer.swap(m_writer);
    }
    if (writer.joinable())
        writer.join();
    drain();
}

std::shared_ptr<FileLoggerImpl> FileLoggerImpl::instance()
{
    static const std::shared_ptr<FileLoggerImpl> logger = std::make_shared<FileLoggerImpl>();
    return logger;
}

void FileLoggerImpl::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    instance()->handleMessage(type, context, text);
}

bool FileLoggerImpl::open(const QString& folder, const QString& baseName, quint32 maxBytes)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return false;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_file.isOpen()) {
        flushPending();
        m_file.close();
    }
    m_currentPath = dir.absoluteFilePath(QStringLiteral("%1_1.log").arg(baseName));
    m_previousPath = dir.absoluteFilePath(QStringLiteral("%1_2.log").arg(baseName));
    m_sizeLimit = maxBytes / 2;
    return openCurrentFile();
}

bool FileLoggerImpl::openCurrentFile()
{
    m_file.setFileName(m_currentPath);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_fileSize = m_file.size();
        return true;
    }
    std::fprintf(stderr, "Could not open log file: %s\n", m_currentPath.toLocal8Bit().constData());
    return false;
}

void FileLoggerImpl::setPreviousHandler(QtMessageHandler handler)
{
    m_previousHandler.store(handler);
}

void FileLoggerImpl::setEnabled(bool enabled)
{
    m_enabled.exchange(enabled);
}

void FileLoggerImpl::setLineFormatter(LogLineFormatter formatter)
{
    m_formatter.store(formatter ? formatter : &formatWithMessagePattern);
}

void FileLoggerImpl::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (m_enabled.load(std::memory_order_relaxed)) {
        LogLineBuffer& buffer = bufferOfThisThread();
        const LogLineFormatter format = m_formatter.load(std::memory_order_relaxed);
        const std::int64_t stamp = nowNs();
        const std::int64_t ms = stamp / 1000000;
        std::size_t room = clientLogLineBound(text);
        std::size_t length = format(type, context, text, ms, buffer.reserve(room), room);
        if (length > room) {
            room = length;
            length = format(type, context, text, ms, buffer.reserve(room), room);
        }
        buffer.commit(std::min(length, room), stamp);
        if (m_sleeping.load(std::memory_order_relaxed))
            wakeWriter();
    }
    // Qt ends the process after a fatal message: its line must reach the file first.
    if (type == QtFatalMsg)
        drain();
    if (const QtMessageHandler previous = m_previousHandler.load())
        previous(type, context, text);
}

LogLineBuffer& FileLoggerImpl::bufferOfThisThread()
{
    thread_local ThreadBuffer local;
    if (local.loggerId != m_id)
        local.replace(m_id, addBuffer());
    return *local.buffer;
}

std::shared_ptr<LogLineBuffer> FileLoggerImpl::addBuffer()
{
    auto buffer = std::make_shared<LogLineBuffer>();
    std::lock_guard<std::mutex> lock(m_buffersMutex);
    m_buffers.push_back(buffer);
    m_buffersVersion.fetch_add(1);
    if (!m_writer.joinable() && !m_stopping.load()) {
        try {
            m_writer = std::thread(&FileLoggerImpl::writeLoop, this);
        } catch (const std::system_error&) {
            // Lines wait in the buffers for the next drain.
        }
    }
    return buffer;
}

void FileLoggerImpl::wakeWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_sleeping.store(false);
    }
    m_wake.notify_one();
}

void FileLoggerImpl::writeLoop()
{
    int idleSteps = 0;
    auto longSleep = kFirstSleep;
    for (;;) {
        bool wrote = false;
        {
            std::lock_guard<std::mutex> lock(m_writeMutex);
            wrote = writeAvailable();
        }
        if (wrote) {
            idleSteps = 0;
            longSleep = kFirstSleep;
        } else if (m_stopping.load()) {
            return;
        }
        // Lines are taken in rounds a moment apart: a writer that followed each line closely would
        // pull the cache lines a logging thread is writing. While lines keep coming it never sleeps
        // long, so a busy logger never waits for a wake-up.
        if (wrote || ++idleSteps < lingerSteps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Idle: sleep until a line wakes the writer. A logging thread checks the flag without a
        // barrier (a barrier per line would cost more than the line), so a wake-up can be missed
        // when a line and the sleep cross; the sleep is bounded for that, growing while nothing comes.
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_sleeping.store(true);
        if (!anyAvailable())
            m_wake.wait_for(lock, longSleep, [this] { return !m_sleeping.load() || m_stopping.load(); });
        m_sleeping.store(false);
        longSleep = std::min(longSleep * 2, kLongestSleep);
    }
}

bool FileLoggerImpl::anyAvailable()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    LogLineBuffer::Line line;
    for (const auto& buffer : m_readers)
        if (buffer->peek(line))
            return true;
    // A buffer the writer has not seen yet holds at least one line.
    return m_buffersVersion.load() != m_readersVersion;
}

bool FileLoggerImpl::writeAvailable()
{
    if (m_buffersVersion.load() != m_readersVersion) {
        std::lock_guard<std::mutex> lock(m_buffersMutex);
        m_readers = m_buffers;
        m_readersVersion = m_buffersVersion.load();
    }
    bool wrote = false;
    for (;;) {
        // The oldest line among the threads' first lines; a thread's own lines stay in order.
        LogLineBuffer* oldest = nullptr;
        LogLineBuffer::Line first;
        for (const auto& buffer : m_readers) {
            LogLineBuffer::Line line;
            if (buffer->peek(line) && (!oldest || line.stamp < first.stamp)) {
                oldest = buffer.get();
                first = line;
            }
        }
        if (!oldest)
            break;
        writeLine(first.data, first.size);
        oldest->pop();
        wrote = true;
    }
    flushPending();

    // Buffers of threads that ended (or moved to another logger) go once they are empty.
    const auto done = [](const std::shared_ptr<LogLineBuffer>& buffer) { return buffer->finished(); };
    if (std::any_of(m_readers.begin(), m_readers.end(), done)) {
        std::lock_guard<std::mutex> lock(m_buffersMutex);
        m_buffers.erase(std::remove_if(m_buffers.begin(), m_buffers.end(), done), m_buffers.end());
        m_readers = m_buffers;
        m_readersVersion = m_buffersVersion.load();
    }
    return wrote;
}

void FileLoggerImpl::writeLine(const char* data, std::size_t size)
{
    if (!m_file.isOpen())
        return;
    if (m_fileSize + static_cast<qint64>(m_pending.size()) >= m_sizeLimit) {
        flushPending();
        m_file.close();
        QFile::remove(m_previousPath);
        QFile::rename(m_currentPath, m_previousPath);
        if (!openCurrentFile())
            return;
    }
    m_pending.append(data, size);
    m_pending.push_back('\n');
    if (m_pending.size() >= kFlushBytes)
        flushPending();
}

void FileLoggerImpl::flushPending()
{
    if (m_pending.empty())
        return;
    if (m_file.isOpen()) {
        m_file.write(m_pending.data(), static_cast<qint64>(m_pending.size()));
        m_file.flush();
        m_fileSize += static_cast<qint64>(m_pending.size());
    }
    m_pending.clear();
}

void FileLoggerImpl::drain()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    while (writeAvailable()) {
    }
}

} // namespace zel::cloud::client
