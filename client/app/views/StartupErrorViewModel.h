#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The one error that prevents normal use after start ("backend.startupError"). Changes only through
// setError; the getters may be read from any thread.
class StartupErrorViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ErrorType errorType READ errorType NOTIFY errorTypeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    enum ErrorType {
        NoneErrorType = 0,
        AppLocationErrorType = 1,
        HelperToolErrorType = 2
    };
    Q_ENUM(ErrorType)

    explicit StartupErrorViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    ErrorType errorType() const;
    QString title() const;
    QString message() const;

public slots:
    void requestRetryInstallHelperTool() { emit retryInstallHelperTool(); }
    // Stores the values that differ and then emits their change signals in the order type, title,
    // message.
    void setError(zel::cloud::client::StartupErrorViewModel::ErrorType type, const QString& title,
        const QString& message);

signals:
    void errorTypeChanged(zel::cloud::client::StartupErrorViewModel::ErrorType errorType);
    void titleChanged(const QString& title);
    void messageChanged(const QString& message);
    void retryInstallHelperTool();

private:
    mutable QMutex m_mutex;
    QString m_title;
    QString m_message;
    ErrorType m_errorType = NoneErrorType;
};

} // namespace zel::cloud::client
