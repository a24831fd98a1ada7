#pragma once

// The client of a test process without a window: ClientApplication builds and connects every
// member as the client program does (the real facade, engine, catalogue, aria2c downloads and
// installer library), pointed at a development service on 127.0.0.1. The test drives it through
// the members, as the views would, and waits on what they publish. A timer stopped off its own
// thread or a notification port already held ends the process on the spot.
#include "DownloadListModel.h"
#include "startup/ClientApplication.h"

#include "commons/DownloadID.h"
#include "commons/UPID.h"

#include <devservice/DevService.h>

#include <QObject>
#include <QVariant>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::cloud::client::test {

// The sample catalogue's demo account and its two products.
inline const char* const kDemoUser = "demo@velmora.example";
inline const char* const kDemoPassword = "demo-password";
inline const char* const kFullProductUpid = "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10"; // Grainfield
inline const char* const kPlayerUpid = "7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e"; // Lowtide Player

// The development service with the sample catalogue, started on free ports of 127.0.0.1; it
// serves the samples made at build time and their product hints.
// The other settings (the files folder, the file server's knobs) come from `options`.
std::unique_ptr<zel::devservice::DevService> startSampleService(zel::devservice::DevService::Options options = {});

// Every status a product's row takes in a list, in order, from the moment it is made: a row may
// pass a status faster than a test looks (an update's row leaves its list once the update is
// installed and no longer offered).
class RowStatusTrail : public QObject {
public:
    RowStatusTrail(const DownloadListModel& list, const QString& upid);
    const QVector<int>& statuses() const { return m_statuses; }
    bool contains(int status) const { return m_statuses.contains(status); }

private:
    void look();

    const DownloadListModel& m_list;
    QString m_upid;
    QVector<int> m_statuses;
};

// Where a development service answers: its port on 127.0.0.1 and its notification websocket.
struct ServiceAddress {
    int port = 0;
    std::string notificationUrl;
};

class HeadlessClient {
public:
    // Builds the client on this test's settings store with the self-update switched off, points
    // it at the service and dismisses the welcome screen, which starts its work. The platform
    // library is started here and ended with the client; one client at a time per process.
    // With Front::Window the client has its view models and its window too (on the offscreen
    // platform), and the test acts through the view models as the window does.
    explicit HeadlessClient(const zel::devservice::DevService& service,
        ClientApplication::Front front = ClientApplication::Front::Headless);
    // The same for a service in another process.
    explicit HeadlessClient(const ServiceAddress& service,
        ClientApplication::Front front = ClientApplication::Front::Headless);
    // Quits the client's event loop, so its worker thread ends, and destroys it.
    ~HeadlessClient();
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    ClientApplication& app() { return *m_app; }

    // Runs the step on the worker thread, where the domain objects live, and waits for it.
    void onWorker(const std::function<void()>& step);
    // Handles events until the condition holds; false when it still does not after the time.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

    // Signs in at the account service and waits until signed in; false on a failure or time-out.
    bool signIn(const QString& username = QString::fromLatin1(kDemoUser),
        const QString& password = QString::fromLatin1(kDemoPassword));
    // The list's row of the product, when it has one.
    static std::optional<DownloadListModel::Download> row(const DownloadListModel& list, const QString& upid);
    // Waits until the list has a row of the product with the status; the row as it is then (its
    // status tells whether it got there), or none.
    std::optional<DownloadListModel::Download> waitForRow(const DownloadListModel& list, const QString& upid,
        int status, int timeoutMs = 60000);
    // Starts a deployment as the views do, on the worker thread.
    void deploy(const commons::DownloadID& id);

    // With the window: the object QML reaches as "backend.<name>".
    QObject* backend(const char* name);
    // Calls a view model's slot as QML does, by its name with text, number and flag arguments,
    // on this (the GUI) thread; false when it has no such slot.
    bool call(const char* object, const char* slot, const QVariantList& arguments = {});
    // Signs in through the sign-in view model, as the form does, and waits until signed in.
    bool signInThroughView(const QString& username = QString::fromLatin1(kDemoUser),
        const QString& password = QString::fromLatin1(kDemoPassword));
    // A role of the list's row of the product, as QML reads it ("downloadID", "status", ...).
    static QVariant role(const DownloadListModel& list, const QString& upid, const char* roleName);

private:
    int m_argc = 1;
    char m_name[8] = "Orvane";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<ClientApplication> m_app;
};

} // namespace zel::cloud::client::test
