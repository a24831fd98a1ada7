#pragma once

#include "ILogIn.h"

namespace zel::cloud::client {

class PloomLogInApplication;
class VelmoApi;

// A sign-in that never signs anybody in.
class DoNothingLogIn : public ILogIn {
public:
    explicit DoNothingLogIn(PloomLogInApplication&) {}
    // For views that need some sign-in without the service.
    explicit DoNothingLogIn(VelmoApi&) {}

    void autoLogIn() override {}
    void logIn(const QString&, const QString&) override {}
    void logOut() override {}
    LogInModel::AuthenticationState authenticationState() const override { return LogInModel::notAuthenticated; }
    QString error() const override { return QString(); }
};

} // namespace zel::cloud::client
