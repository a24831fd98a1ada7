#pragma once

#include "RobotXmlRpcServer.h"

#include <memory>

class QQmlPropertyMap;
class QQuickView;

namespace zel::cloud::client {
class DeploymentOrchestrator;
class DownloadListModel;
class LogInViewModel;
struct ProductKeywordContext;
}

namespace zel::robot {

// The client's keywords on the remote-library server. Built first of the client's objects; it
// listens and serves only once start() is called, after every keyword is registered.
class OVRobotXmlRpcServer : public RobotXmlRpcServer {
public:
    OVRobotXmlRpcServer();
    ~OVRobotXmlRpcServer() override;

    // Listens on 127.0.0.1:port (backlog 5) and serves a 50 ms slice every 100 ms. Raises
    // std::runtime_error "can't bind to port for robotframework" before the timer starts.
    void start(int port = server::defaultPort);
    // The port listened on, 0 before start().
    int port() const;

    // "stop_remote_server", "login_user_to_api", "logout_user_from_api" on the sign-in view model.
    void registerSessionKeywords(cloud::client::LogInViewModel& login);
    // The product keywords on the three lists and the deployment orchestrator (on the worker thread).
    void registerProductKeywords(cloud::client::DownloadListModel& fullProducts,
        cloud::client::DownloadListModel& updates,
        cloud::client::DownloadListModel& installedProducts,
        cloud::client::DeploymentOrchestrator& orchestrator);
    // Keywords for the "backend" objects and the named objects of the view's scene.
    void addQmlObjectKeywords(QQuickView& view, QQmlPropertyMap& backend);

private:
    void registerProduct(const char* name, const char* documentation, bool withName,
        detail::keyword_function function);

    std::unique_ptr<cloud::client::ProductKeywordContext> m_productContext;
};

} // namespace zel::robot
