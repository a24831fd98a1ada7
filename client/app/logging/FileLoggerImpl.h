#pragma once

#include "logging/LogLineFormat.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <boost/lockfree/queue.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zel::cloud::client {

// The log file sink. Any thread hands it formatted lines without waiting for the disk: a line is
// formatted and pushed onto a lock-free queue, and one background writer (started when lines
// arrive, ending shortly after the queue runs empty) writes them in queue order. The current file rotates into
// the previous one when it reaches half of the size budget. At destruction the queue is drained,
// the writer joined and the previous message handler put back, so no writer outlives the logger.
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
    // Blocks until every line queued so far is written and no writer runs.
    void drain();

private:
    enum WriterState : int { Running = 0, Idle = 2 };
    static constexpr int lingerSteps = 10; // milliseconds a writer waits for more lines

    void enqueue(const QByteArray& line);
    void ensureWriter();
    void writeLoop();
    bool writeNextLine();
    bool openCurrentFile();

    std::atomic<QtMessageHandler> m_previousHandler{nullptr}; // read by every logging thread
    std::mutex m_mutex; // the file and the paths
    QFile m_file;
    QString m_currentPath;
    QString m_previousPath;
    quint32 m_sizeLimit = 0;
    std::atomic<bool> m_enabled{true};
    std::atomic<LogLineFormatter> m_formatter{&formatWithMessagePattern};
    boost::lockfree::queue<char*> m_queue{32};
    std::atomic<int> m_writerState{Idle};
    std::mutex m_writerHandleMutex; // only the handle; never held while writing
    std::thread m_writer;
};

} // namespace zel::cloud::client
