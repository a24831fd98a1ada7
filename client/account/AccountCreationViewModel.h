/*
 * Exposes the form to a view as Qt properties, each with a change signal that keeps bindings
 * current. The input properties are writable; the error texts, the field-error flag and the state
 * have no WRITE accessor, so a binding can only read them and changes go through the setter slots.
 * The class holds no reference to the service: the account data leaves as the argument of
 * accountCreationTriggered, and a VelmoApi::Result comes in through accountCreationResult.
 */
#pragma once

#include "AccountCreationData.h"
#include "VelmoApi.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The account-creation form: the input, its checks, the service's answer per field.
class AccountCreationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool eulaAccepted READ eulaAccepted WRITE setEulaAccepted NOTIFY eulaAcceptedChanged)
    Q_PROPERTY(QString errorEmail READ errorEmail NOTIFY errorEmailChanged)
    Q_PROPERTY(QString errorPassword READ errorPassword NOTIFY errorPasswordChanged)
    Q_PROPERTY(QString errorEulaAccepted READ errorEulaAccepted NOTIFY errorEulaAcceptedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasFieldErrors READ hasFieldErrors NOTIFY hasFieldErrorsChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum State {
        IdleState = 0,
        RunningState = 1
    };
    // Puts the enumerator names into the meta-object, so QML and debug output can use them instead
    // of 0 and 1.
    Q_ENUM(State)

    explicit AccountCreationViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool eulaAccepted() const { return m_eulaAccepted; }
    QString errorEmail() const { return m_errorEmail; }
    QString errorPassword() const { return m_errorPassword; }
    QString errorEulaAccepted() const { return m_errorEulaAccepted; }
    QString error() const { return m_error; }
    bool hasFieldErrors() const { return m_hasFieldErrors; }
    State state() const { return m_state; }

public slots:
    void createAccount();
    // The type is spelled with its full namespace because moc records signatures as text, and
    // string-based connections compare that text.
    void accountCreationResult(const zel::cloud::client::VelmoApi::Result& result);
    void reset();
    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setEulaAccepted(bool accepted);
    void setErrorEmail(const QString& error);
    void setErrorPassword(const QString& error);
    void setErrorEulaAccepted(const QString& error);
    void setError(const QString& error);
    void setHasFieldErrors(bool hasFieldErrors);
    void setState(zel::cloud::client::AccountCreationViewModel::State state);

signals:
    // A binding refreshes only when its property's NOTIFY signal is emitted, so code that changes
    // a member directly must emit the signal too.
    void emailChanged(const QString& email);
    void passwordChanged(const QString& password);
    void eulaAcceptedChanged(bool accepted);
    void errorEmailChanged(const QString& errorEmail);
    void errorPasswordChanged(const QString& errorPassword);
    void errorEulaAcceptedChanged(const QString& errorEulaAccepted);
    void errorChanged(const QString& error);
    void hasFieldErrorsChanged(bool hasFieldErrors);
    void stateChanged(zel::cloud::client::AccountCreationViewModel::State state);
    // A queued connection copies the data for the receiving thread, which requires a type known to
    // Qt's meta-type system.
    void accountCreationTriggered(const zel::cloud::client::AccountCreationData& data);

private:
    // True when every field passes; sets or clears each field's own message.
    bool validate();

    // A new form starts with empty texts, nothing accepted and IdleState; no signal announces
    // these initial values.
    QString m_email;
    QString m_password;
    bool m_eulaAccepted = false;
    QString m_errorEmail;
    QString m_errorPassword;
    QString m_errorEulaAccepted;
    QString m_error;
    bool m_hasFieldErrors = false;
    State m_state = IdleState;
};

} // namespace zel::cloud::client
