#pragma once

#include <QObject>
#include <QReadWriteLock>
#include <QString>

namespace zel::cloud::client {

struct LogMessage;

// The latest message for the user ("backend.errorWarningModel"). Messages are not queued: each one
// replaces the last, and every one, also one equal to the last, emits modelUpdated so that the view
// shows it again. Lives on the GUI thread; the getters may be read from any thread.
class ErrorWarningViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Severity severity READ severity NOTIFY modelUpdated)
    Q_PROPERTY(QString title READ title NOTIFY modelUpdated)
    Q_PROPERTY(QString description READ description NOTIFY modelUpdated)
    Q_PROPERTY(Qt::TextFormat descriptionTextFormat READ descriptionTextFormat NOTIFY modelUpdated)
public:
    enum Severity {
        None = 0,
        Information = 1,
        Warning = 2,
        Error = 3,
        Critical = 4
    };
    Q_ENUM(Severity)

    explicit ErrorWarningViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    Severity severity() const;
    QString title() const;
    QString description() const;
    Qt::TextFormat descriptionTextFormat() const;

public slots:
    void setLogMessage(const zel::cloud::client::LogMessage& message);

signals:
    void modelUpdated();

private:
    mutable QReadWriteLock m_lock;
    Severity m_severity = None;
    QString m_title;
    QString m_description;
    Qt::TextFormat m_descriptionTextFormat = Qt::PlainText;
};

} // namespace zel::cloud::client

// The message type needs the enumeration above; included last so that either header can come first.
#include "LogMessage.h"
