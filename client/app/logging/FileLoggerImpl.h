#pragma once

#include "logging/LogLineFormat.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::cloud::client {

class LogLineBuffer;

// The log file sink. Any thread hands it lines without waiting for the disk: each logging thread
// formats its line straight into a buffer of its own (no lock, no allocation per line), and one
// background writer, started with the first line, merges the threads' lines by time and writes
// them, a thread's lines always in the order they were logged. The writer sleeps while nothing
// comes. The current file rotates into the previous one when it reaches half of the size budget.
// At destruction the writer writes what is left and is joined, and the previous message handler
// is put back, so no writer outlives the logger.
class FileLoggerImpl {
public:
    FileLoggerImpl();
    ~FileLoggerImpl();
    FileLoggerImpl(const FileLoggerImpl&) = delete;
    FileLoggerImpl& operator=(const FileLoggerImpl&) = delete;

    // The one logger of the process, which the installed message handler writes to.
    static std::shared_ptr<FileLoggerImpl> instance();
    // The message handler to install with qInstallMessageHandler; forwards to instance().
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    // Opens "<baseName>_1.log" in `folder` for appending (the previous file is "<baseName>_2.log");
    // each file holds at most maxBytes / 2. False when the folder is missing or the file cannot be opened.
    bool open(const QString& folder, const QString& baseName, quint32 maxBytes);
    // The handler that was installed before; every message is passed on to it.
    void setPreviousHandler(QtMessageHandler handler);
    // Switches writing on and off; lines logged while off are not kept.
    void setEnabled(bool enabled);
    // How lines are made; Qt's message pattern until set. Set before messages arrive.
    void setLineFormatter(LogLineFormatter formatter);

    void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    // Blocks until every line logged so far is in the file.
    void drain();

private:
    static constexpr int lingerSteps = 10; // milliseconds the writer waits for more lines before it sleeps

    LogLineBuffer& bufferOfThisThread();
    std::shared_ptr<LogLineBuffer> addBuffer();
    void wakeWriter();
    void writeLoop();
    // Under m_writeMutex: writes every line that is there; false when there was none.
    bool writeAvailable();
    bool anyAvailable();
    void writeLine(const char* data, std::size_t size);
    void flushPending();
    bool openCurrentFile();

    const std::uint64_t m_id; // tells this logger apart in the threads' buffer caches
    std::atomic<QtMessageHandler> m_previousHandler{nullptr}; // read by every logging thread
    std::atomic<bool> m_enabled{true};
    std::atomic<LogLineFormatter> m_formatter{&formatWithMessagePattern};

    // The threads' buffers; a new one bumps the version, so the writer copies the list only then.
    std::mutex m_buffersMutex;
    std::vector<std::shared_ptr<LogLineBuffer>> m_buffers;
    std::atomic<std::uint64_t> m_buffersVersion{0};

    // What the writer (or a drain) works on, under m_writeMutex.
    std::mutex m_writeMutex;
    std::vector<std::shared_ptr<LogLineBuffer>> m_readers;
    std::uint64_t m_readersVersion = 0;
    QFile m_file;
    QString m_currentPath;
    QString m_previousPath;
    quint32 m_sizeLimit = 0;
    qint64 m_fileSize = 0;
    std::string m_pending; // lines of this round not yet in the file

    // The writer thread and its sleep.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_sleeping{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_writer;
};

} // namespace zel::cloud::client
