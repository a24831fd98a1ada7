#pragma once

#include "robot/server.h"

#include <QTimer>

#include <memory>

namespace zel::cloud::client {
class Keywords;
}

namespace zel::robot {

// The client's test-automation server object: the remote-library server, the session keywords'
// signal object once registered, and the timer that gives the server its work slices on the
// thread that built it (the GUI thread).
class RobotXmlRpcServer {
public:
    RobotXmlRpcServer();
    virtual ~RobotXmlRpcServer();
    RobotXmlRpcServer(const RobotXmlRpcServer&) = delete;
    RobotXmlRpcServer& operator=(const RobotXmlRpcServer&) = delete;

protected:
    std::unique_ptr<server> m_server;
    std::unique_ptr<cloud::client::Keywords> m_keywords;
    QTimer m_timer;
};

} // namespace zel::robot
