#pragma once

#include "Error.h"
#include "commons/DownloadID.h"

#include <oslayer/ChildProcess.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
}

namespace zel::cloud::client {

// One product download, run by aria2c as a child process from a metalink of our own, on the
// thread that calls run() (the download scheduler's). The service's metalink is read and checked
// first; aria2c fetches into "<target folder>/.partial/<SHA-256>/" (named by the file's hash, so a
// later run finds it whatever identifiers it gets) and only a whole, checked file is moved to
// "<target folder>/<name>". pause() and cancel() may come from any thread: both stop aria2c the
// graceful way, so it saves its control file; cancel() then deletes the partial data.
class Aria2wDownload {
public:
    // aria2c's readout: bytes done, bytes in all, and the rate it measured.
    struct Progress {
        quint64 done = 0;
        quint64 total = 0;
        quint64 bytesPerSecond = 0;
        friend bool operator==(const Progress& a, const Progress& b)
        {
            return a.done == b.done && a.total == b.total && a.bytesPerSecond == b.bytesPerSecond;
        }
    };
    enum class Result {
        Completed,
        Paused,
        Cancelled,
        Failed
    };
    struct Outcome {
        Result result = Result::Failed;
        QString path; // Completed: the file, platform path
        QString sha256; // Completed: the digest the file was checked against
        Error error; // Failed
    };
    struct Listener {
        std::function<void(const Progress&)> progress;
        // A run failed in a way worth another try; the next starts after the retry wait.
        std::function<void()> problem;
    };

    // `targetFolder` is a platform path; `name` the file name the download gets there.
    Aria2wDownload(VelmoApi& api, IEasyPAL& easyPal, const commons::DownloadID& id, std::function<QUrl()> sourceUrl,
        const QString& targetFolder, const QString& name);
    virtual ~Aria2wDownload() = default;
    Aria2wDownload(const Aria2wDownload&) = delete;
    Aria2wDownload& operator=(const Aria2wDownload&) = delete;

    const commons::DownloadID& id() const { return m_id; }

    // Runs the download to its end on the calling thread.
    virtual Outcome run(const Listener& listener);
    virtual void pause();
    virtual void cancel();

    // The program to run; by default aria2c beside the client's program, else from PATH.
    void setProgram(const QString& program) { m_program = program; }
    // The wait before a new run after a run that may succeed when tried again (30 s).
    void setRetryWait(std::chrono::milliseconds wait) { m_retryWait = wait; }
    // aria2c's own wait between its tries within one run, in seconds (2).
    void setProgramRetryWait(int seconds) { m_programRetryWait = seconds; }
    // The private folder for our metalink; by default the folder of the partial folders.
    void setWorkingFolder(const QString& hostFolder) { m_workingFolder = hostFolder; }

    // One line of aria2c's console readout, "[#<gid> <done>B/<total>B(<p>%) CN:<n> DL:<rate>B ...]".
    static std::optional<Progress> parseProgressLine(const QString& line);
    // The text of a line for the log, with the query strings and user info of its URLs cut (they
    // may hold tokens and credentials).
    static QString withoutQueries(const QString& line);

private:
    enum class Stop {
        None,
        Pause,
        Cancel
    };
    struct Run {
        bool started = false;
        zel::os::ChildOutcome outcome;
    };
    Outcome fail(const QString& text, const QString& logText);
    Run runAria2(const QString& metalinkFile, const QString& partialFolder, const Listener& listener);
    Stop stopRequested() const;
    // Waits for the retry, or less when a stop comes; true when the wait ran out.
    bool waitForRetry();
    void requestStop(Stop stop);

    VelmoApi& m_api;
    IEasyPAL& m_easyPal;
    commons::DownloadID m_id;
    std::function<QUrl()> m_sourceUrl;
    QString m_targetFolder;
    QString m_name;
    QString m_program;
    QString m_workingFolder;
    std::chrono::milliseconds m_retryWait{30000};
    int m_programRetryWait = 2;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    Stop m_stop = Stop::None;
    zel::os::ChildProcess* m_child = nullptr; // the running aria2c, under the mutex
};

} // namespace zel::cloud::client
