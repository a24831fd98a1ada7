#pragma once

#include "robot/server.h"

#include "anyrpc/server.h"

#include <boost/container/flat_map.hpp>

#include <string>

namespace zel::robot {

class server::implementation {
public:
    implementation();

    // Inserts unless the name is taken; false when it was.
    bool insert(const std::string& name, const detail::keyword& keyword);

    void getKeywordNames(anyrpc::Value& params, anyrpc::Value& result);
    void runKeyword(anyrpc::Value& params, anyrpc::Value& result);
    void getKeywordDocumentation(anyrpc::Value& params, anyrpc::Value& result);
    void getKeywordArguments(anyrpc::Value& params, anyrpc::Value& result);

    std::string introduction;
    anyrpc::XmlHttpServer httpServer;
    // Sorted byte by byte (std::string compares as unsigned bytes), one entry per name.
    boost::container::flat_map<std::string, detail::keyword> keywords;
};

} // namespace zel::robot
