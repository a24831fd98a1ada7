#pragma once

#include <nlohmann/json.hpp>

#include "devservice/TelemetryService.h"

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <chrono>
#include <string>

namespace zel::cloud::client::selfupdatehelper::test {

// The id of a process that has just ended (started, waited for, reaped).
quint32 endedProcessId();

// A stand-in setup program at C:\dl\<name> of the test's machine with the given behaviour; its
// runs are recorded in C:\dl\standin.log. Returns the host path.
std::string writeInstaller(const std::string& name, const std::string& behaviourJson = "{}");
// Each run of the stand-in setup program, oldest first.
nlohmann::json installerRuns();

// A folder holding a stand-in client "Orvane" that leaves "started" beside it when started.
std::string clientFolder(bool withClient = true);
bool clientStarted(const std::string& folder);

// The telemetry events the updater left in its cache file, and the properties of each named one.
nlohmann::json cachedEvents();
std::vector<nlohmann::json> cachedEventProperties(const nlohmann::json& events, const std::string& name);

// Checks one "Installation" event of the updater: the installation phase, the state and the
// reason, never timed, package "Orvane" at the version "2.0.0" from the account service, the
// record's other fields at their initial values, and no installation type.
void expectUpdaterEvent(const nlohmann::json& event, const std::string& state, const std::string& reason);

// The test's telemetry service, named as the telemetry's stored address on the test's machine. It
// refuses every upload, so a run's events stay in its cache file (and the telemetry's shutdown
// never waits for an upload to an address it may not use).
class RefusingTelemetryService {
public:
    RefusingTelemetryService();
    zel::devservice::TelemetryService service;
};

// Counts the emissions of one signal, whichever thread emits it. Unlike QSignalSpy::wait, which
// only sees emissions after it begins, it also sees those that came before the wait (a worker
// thread may finish before the test thread gets to wait on a loaded machine).
class SignalLatch {
public:
    template <class Sender, class Signal>
    SignalLatch(const Sender* sender, Signal signal)
    {
        QObject::connect(
            sender, signal, &m_receiver, [this] { m_emissions.release(); }, Qt::DirectConnection);
    }
    // True once the signal has come since the last successful wait; false after `bound`.
    bool wait(std::chrono::milliseconds bound = std::chrono::seconds(60))
    {
        return m_emissions.tryAcquire(1, int(bound.count()));
    }

private:
    QSemaphore m_emissions;
    QObject m_receiver; // ends the connection with the latch
};

// The host path of the updater's working folder.
std::string workingFolder();

} // namespace zel::cloud::client::selfupdatehelper::test
