/*
 * Holds what the changelog view shows and passes its requests on as a signal, without knowing who
 * answers. Whoever handles changelogRetrievalStarted reports back through setChangelog and
 * setState, and both emit only when the value really changes.
 */
#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The changelog view's state: the changelog as HTML and how far its retrieval is.
class ChangelogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString changelog READ changelog NOTIFY changelogChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    // A retrieval goes from RetrievingState to RetrievedState or FailedState; reset() returns to
    // IdleState.
    enum State {
        IdleState = 0,
        RetrievingState = 1,
        RetrievedState = 2,
        FailedState = 3
    };
    Q_ENUM(State)

    explicit ChangelogViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString changelog() const { return m_changelog; }
    State state() const { return m_state; }

public slots:
    void reset()
    {
        // The text is cleared first, so a handler of the change to IdleState already reads an
        // empty changelog.
        setChangelog({});
        setState(IdleState);
    }
    // Only asks; the connector sets the state once the request is sent.
    void retrieveChangelog(const QString& upid, const QString& fromVersion, const QString& toVersion)
    {
        emit changelogRetrievalStarted(upid, fromVersion, toVersion);
    }
    void setChangelog(const QString& changelog)
    {
        // The assignment happens while the signal's argument is evaluated, so changelog() returns
        // the new text by the time a handler runs.
        if (m_changelog != changelog)
            emit changelogChanged(m_changelog = changelog);
    }
    void setState(zel::cloud::client::ChangelogViewModel::State state)
    {
        if (m_state != state)
            emit stateChanged(m_state = state);
    }

signals:
    void changelogChanged(const QString& changelog);
    void stateChanged(zel::cloud::client::ChangelogViewModel::State state);
    void changelogRetrievalStarted(const QString& upid, const QString& fromVersion, const QString& toVersion);

private:
    QString m_changelog;
    State m_state = IdleState;
};

} // namespace zel::cloud::client
