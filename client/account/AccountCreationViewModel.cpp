/*
 * Keeps the state of an account creation form, turning input into a request signal and the answer
 * into messages. createAccount checks the input and emits accountCreationTriggered; the outcome
 * comes back later through accountCreationResult, which clears the form or fills in the errors.
 * The state is RunningState from the start of an attempt until either the check or the result ends
 * it. Fields are written through setters that signal only real changes.
 */
#include "AccountCreationViewModel.h"

#include "AccountLoggingCategories.h"

namespace zel::cloud::client {

namespace {

// Common body of the setters. An equal value emits nothing, which stops two-way bindings from
// going round in circles. The field is stored before the signal, so slots that read the model see
// the new value.
template <typename T, typename Signal>
void change(AccountCreationViewModel* model, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(model->*signal)(field);
}

} // namespace

void AccountCreationViewModel::createAccount()
{
    // Set before the check, so rejected input also shows as a short change to running and back.
    setState(RunningState);
    if (!validate()) {
        setError(tr("Please check your input"));
        setState(IdleState);
        return;
    }
    // Clears the general message of an earlier attempt. The state stays at RunningState until
    // accountCreationResult is called.
    setError({});
    // The service compares addresses as given; the field keeps what the user typed.
    emit accountCreationTriggered(AccountCreationData{m_email.trimmed().toLower(), m_password, {}, {}});
}

bool AccountCreationViewModel::validate()
{
    bool valid = true;
    // Every check runs, so all messages appear at once, and a passing one clears its old message.
    // With no email, a password and the EULA not accepted, two messages are set and the result is
    // false.
    const auto check = [&](bool passes, const QString& message, void (AccountCreationViewModel::*set)(const QString&)) {
        (this->*set)(passes ? QString() : message);
        if (!passes) {
            setHasFieldErrors(true);
            valid = false;
        }
    };
    // The address's form is the service's to judge; blanks only pass here.
    check(!m_email.isEmpty(), tr("Please enter your email address"), &AccountCreationViewModel::setErrorEmail);
    check(!m_password.isEmpty(), tr("Please enter a password"), &AccountCreationViewModel::setErrorPassword);
    check(m_eulaAccepted, tr("Please accept the EULA"), &AccountCreationViewModel::setErrorEulaAccepted);
    return valid;
}

void AccountCreationViewModel::accountCreationResult(const VelmoApi::Result& result)
{
    if (result.status == 0) {
        qCDebug(logAccountCreation) << "Account creation successful";
        setState(IdleState);
        // Clears the password too. IdleState is announced first, so a slot called directly by that
        // signal still finds the entered values.
        reset();
        return;
    }
    qCDebug(logAccountCreation) << "Account creation failed" << result.message;
    setError(result.message);
    // True for an error on any field, even one that has no message of its own here.
    setHasFieldErrors(!result.fieldErrors.isEmpty());
    // With several messages for one field the map gives the one added last.
    setErrorEmail(result.fieldErrors.value(QStringLiteral("email")));
    // A field missing from the map gives an empty string, which removes a message left from
    // before.
    setErrorPassword(result.fieldErrors.value(QStringLiteral("password")));
    setState(IdleState);
}

// Goes through the setters so that observers hear of each change. The state is not touched and
// remains the caller's to set.
void AccountCreationViewModel::reset()
{
    setEmail({});
    setPassword({});
    setEulaAccepted(false);
    setErrorEmail({});
    setErrorPassword({});
    setErrorEulaAccepted({});
    setError({});
    setHasFieldErrors(false);
}

void AccountCreationViewModel::setEmail(const QString& email) { change(this, m_email, email, &AccountCreationViewModel::emailChanged); }
void AccountCreationViewModel::setPassword(const QString& password)
{
    change(this, m_password, password, &AccountCreationViewModel::passwordChanged);
}
void AccountCreationViewModel::setEulaAccepted(bool accepted)
{
    change(this, m_eulaAccepted, accepted, &AccountCreationViewModel::eulaAcceptedChanged);
}
void AccountCreationViewModel::setErrorEmail(const QString& error)
{
    change(this, m_errorEmail, error, &AccountCreationViewModel::errorEmailChanged);
}
void AccountCreationViewModel::setErrorPassword(const QString& error)
{
    change(this, m_errorPassword, error, &AccountCreationViewModel::errorPasswordChanged);
}
void AccountCreationViewModel::setErrorEulaAccepted(const QString& error)
{
    change(this, m_errorEulaAccepted, error, &AccountCreationViewModel::errorEulaAcceptedChanged);
}
void AccountCreationViewModel::setError(const QString& error) { change(this, m_error, error, &AccountCreationViewModel::errorChanged); }
void AccountCreationViewModel::setHasFieldErrors(bool hasFieldErrors)
{
    change(this, m_hasFieldErrors, hasFieldErrors, &AccountCreationViewModel::hasFieldErrorsChanged);
}
void AccountCreationViewModel::setState(State state) { change(this, m_state, state, &AccountCreationViewModel::stateChanged); }

} // namespace zel::cloud::client
