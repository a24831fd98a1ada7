/*
 * Holds the texts, the progress and the up-to-date flag of the self-update view as properties and
 * signals a change only when a value differs. Values come in through the setters and reach the
 * view through the notify signals; in the other direction retry is passed on as retryRequested.
 * There is no lock, so setters and getters belong on the object's own thread.
 */
#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// What the self-update view shows of the check, the download and the hand-over; its connector
// feeds it, and only real changes are signalled. retry asks the failed step to run again.
class SelfUpdateViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool upToDate READ upToDate NOTIFY upToDateChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit SelfUpdateViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    bool upToDate() const { return m_upToDate; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    float progress() const { return m_progress; }
    QString error() const { return m_error; }

    // The new value is stored while the signal's argument is evaluated, so a directly connected
    // slot that calls upToDate() already sees it. The other setters work the same way.
    void setUpToDate(bool upToDate)
    {
        if (m_upToDate != upToDate)
            emit upToDateChanged(m_upToDate = upToDate);
    }
    void setTitle(const QString& title)
    {
        if (m_title != title)
            emit titleChanged(m_title = title);
    }
    void setMessage(const QString& message)
    {
        if (m_message != message)
            emit messageChanged(m_message = message);
    }
    void setProgress(float progress)
    {
        // Compared exactly: setting 0.0 on a new object signals nothing, a step from 0.50 to 0.51
        // does.
        if (m_progress != progress)
            emit progressChanged(m_progress = progress);
    }
    void setError(const QString& error)
    {
        if (m_error != error)
            emit errorChanged(m_error = error);
    }

public slots:
    void retry() { emit retryRequested(); }

signals:
    void upToDateChanged(bool upToDate);
    void titleChanged(const QString& title);
    void messageChanged(const QString& message);
    void progressChanged(float progress);
    void errorChanged(const QString& error);
    void retryRequested();

private:
    bool m_upToDate = false;
    QString m_title;
    QString m_message;
    float m_progress = 0.0f;
    QString m_error;
};

} // namespace zel::cloud::client
