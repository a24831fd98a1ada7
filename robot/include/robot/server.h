#pragma once

#include "robot/keyword.h"

#include <memory>
#include <string>

class QObject;
class QQmlPropertyMap;
class QString;

namespace zel::robot {

// The remote-library server of a test framework: the keyword registry and the four protocol
// methods (get_keyword_names, run_keyword, get_keyword_documentation, get_keyword_arguments) on
// one single-threaded XML-RPC server. Everything runs on the thread that calls work().
class server {
public:
    static constexpr int defaultPort = 8270;

    server();
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    // Listens on 127.0.0.1:port with a backlog of 5 (0 picks a free port); raises
    // std::runtime_error "can't bind to port for robotframework" when that fails.
    void listen(int port);
    // The port listened on, 0 before listen().
    int port() const;
    // Serves whatever arrives for about milliseconds.
    void work(int milliseconds);

    keyword_builder keywordBuilder();
    // Raises std::runtime_error "Redefining keyword "<name>"!" for a name already registered.
    void addKeyword(const std::string& name, const detail::keyword& keyword);

    // Keywords for every QObject of the map (named by its key) and for one named object: slots,
    // properties and, for item models, rows and roles. An existing keyword of the same name wins.
    // The deleteLater keyword refuses (fault -32602) an object of the map, one with a parent and
    // one that C++ owns: their owners delete them.
    void addPropertyMap(QQmlPropertyMap& map);
    void addObject(const QString& name, QObject* object);

    class implementation;

private:
    std::unique_ptr<implementation> impl_;
};

} // namespace zel::robot
