#pragma once

namespace zel::robot {

// The test-automation server. Built first and started only when the command line asks for it.
class OVRobotXmlRpcServer {
public:
    OVRobotXmlRpcServer() = default;
    virtual ~OVRobotXmlRpcServer() = default;

    // Starts serving the keywords registered so far.
    virtual void start() {}
};

} // namespace zel::robot
