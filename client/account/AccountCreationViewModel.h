#pragma once

#include "AccountCreationData.h"
#include "VelmoApi.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The account-creation form's state. Until the facade's own view model lands: the input is kept,
// no field is checked, `createAccount` hands the data on and any result ends the running state.
class AccountCreationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool eulaAccepted READ eulaAccepted WRITE setEulaAccepted NOTIFY eulaAcceptedChanged)
    Q_PROPERTY(QString errorEmail READ empty CONSTANT)
    Q_PROPERTY(QString errorPassword READ empty CONSTANT)
    Q_PROPERTY(QString errorEulaAccepted READ empty CONSTANT)
    Q_PROPERTY(QString error READ empty CONSTANT)
    Q_PROPERTY(bool hasFieldErrors READ hasFieldErrors CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum State { IdleState = 0, RunningState = 1 };
    Q_ENUM(State)

    explicit AccountCreationViewModel(QObject* parent = nullptr) : QObject(parent) {}

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool eulaAccepted() const { return m_eulaAccepted; }
    QString empty() const { return {}; }
    bool hasFieldErrors() const { return false; }
    State state() const { return m_state; }

public slots:
    void createAccount()
    {
        setState(RunningState);
        emit accountCreationTriggered(AccountCreationData{m_email, m_password});
    }
    void accountCreationResult(const zel::cloud::client::VelmoApi::Result&) { setState(IdleState); }
    void reset()
    {
        setEmail({});
        setPassword({});
        setEulaAccepted(false);
    }
    void setEmail(const QString& email)
    {
        if (m_email != email)
            emit emailChanged(m_email = email);
    }
    void setPassword(const QString& password)
    {
        if (m_password != password)
            emit passwordChanged(m_password = password);
    }
    void setEulaAccepted(bool accepted)
    {
        if (m_eulaAccepted != accepted)
            emit eulaAcceptedChanged(m_eulaAccepted = accepted);
    }

signals:
    void emailChanged(const QString& email);
    void passwordChanged(const QString& password);
    void eulaAcceptedChanged(bool accepted);
    void stateChanged(zel::cloud::client::AccountCreationViewModel::State state);
    void accountCreationTriggered(const zel::cloud::client::AccountCreationData& data);

private:
    void setState(State state)
    {
        if (m_state != state)
            emit stateChanged(m_state = state);
    }

    QString m_email;
    QString m_password;
    bool m_eulaAccepted = false;
    State m_state = IdleState;
};

} // namespace zel::cloud::client
