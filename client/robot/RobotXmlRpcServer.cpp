/*
 * Builds the server at once and destroys the members where Keywords is complete.
 */
#include "RobotXmlRpcServer.h"

#include "Keywords.h"

namespace zel::robot {

RobotXmlRpcServer::RobotXmlRpcServer()
    : m_server(std::make_unique<server>()) {}

RobotXmlRpcServer::~RobotXmlRpcServer() = default;

} // namespace zel::robot
