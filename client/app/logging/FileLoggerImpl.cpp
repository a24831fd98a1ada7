#include "logging/FileLoggerImpl.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zel::cloud::client {

FileLoggerImpl::FileLoggerImpl() = default;

FileLoggerImpl::~FileLoggerImpl()
{
    if (const QtMessageHandler previous = m_previousHandler.load()) {
        // Messages logged during the rest of the shutdown go to the previous handler only.
        const QtMessageHandler current = qInstallMessageHandler(previous);
        if (current != &FileLoggerImpl::messageHandler)
            qInstallMessageHandler(current);
    }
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
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file.isOpen())
        m_file.close();
    m_currentPath = dir.absoluteFilePath(QStringLiteral("%1_1.log").arg(baseName));
    m_previousPath = dir.absoluteFilePath(QStringLiteral("%1_2.log").arg(baseName));
    m_sizeLimit = maxBytes / 2;
    return openCurrentFile();
}

bool FileLoggerImpl::openCurrentFile()
{
    m_file.setFileName(m_currentPath);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return true;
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

void FileLoggerImpl::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (m_enabled.load())
        enqueue(m_formatter.load()(type, context, text));
    // Qt ends the process after a fatal message: its line must reach the file first.
    if (type == QtFatalMsg)
        drain();
    if (const QtMessageHandler previous = m_previousHandler.load())
        previous(type, context, text);
}

void FileLoggerImpl::setLineFormatter(LogLineFormatter formatter)
{
    m_formatter.store(formatter ? formatter : &formatWithMessagePattern);
}

void FileLoggerImpl::enqueue(const QByteArray& utf8)
{
    char* copy = new (std::nothrow) char[static_cast<size_t>(utf8.size()) + 1];
    if (!copy)
        return;
    std::memcpy(copy, utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    if (!m_queue.push(copy)) {
        delete[] copy;
        return;
    }
    ensureWriter();
}

// After a push there must be a writer that will still see the line, and never two at once.
void FileLoggerImpl::ensureWriter()
{
    int state = Idle;
    if (m_writerState.load() != Idle || !m_writerState.compare_exchange_strong(state, Running))
        return; // the running writer checks the queue again before it ends
    std::lock_guard<std::mutex> lock(m_writerHandleMutex);
    if (m_writer.joinable())
        m_writer.join(); // it has already given up the Running state and is only returning
    try {
        m_writer = std::thread(&FileLoggerImpl::writeLoop, this);
    } catch (const std::system_error&) {
        m_writerState.store(Idle); // the line waits for the next push or drain
    }
}

bool FileLoggerImpl::writeNextLine()
{
    char* line = nullptr;
    if (!m_queue.pop(line))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_file.isOpen() && m_file.size() >= m_sizeLimit) {
            m_file.close();
            QFile::remove(m_previousPath);
            QFile::rename(m_currentPath, m_previousPath);
            openCurrentFile();
        }
        if (m_file.isOpen()) {
            m_file.write(line);
            m_file.write("\n", 1);
            m_file.flush();
        }
    }
    delete[] line;
    return true;
}

void FileLoggerImpl::writeLoop()
{
    for (;;) {
        while (writeNextLine()) {
        }
        // Stay a moment for the next line: starting a thread per line would land on the caller.
        bool more = false;
        for (int i = 0; i < lingerSteps && !more; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            more = !m_queue.empty();
        }
        if (more)
            continue;
        m_writerState.store(Idle);
        // A line pushed before Idle was visible has no other writer; one pushed later starts one.
        int state = Idle;
        if (m_queue.empty() || !m_writerState.compare_exchange_strong(state, Running))
            return;
    }
}

void FileLoggerImpl::drain()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_writerHandleMutex);
            if (m_writer.joinable())
                m_writer.join();
        }
        if (m_writerState.load() == Idle) {
            if (m_queue.empty())
                return;
            ensureWriter(); // a line whose writer could not be started
        }
        std::this_thread::yield();
    }
}

} // namespace zel::cloud::client
