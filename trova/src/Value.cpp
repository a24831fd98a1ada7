/*
 * Converts the client's values to JSON and keeps each event as one Value: a map with the entries
 * "event" and "properties".
 */
#include "trova/Value.h"

namespace zel::trova {

nlohmann::json Value::toJson() const
{
    switch (kind()) {
    case Signed:
        return *get<std::int64_t>();
    case Unsigned:
        return *get<std::uint64_t>();
    case Double:
        return *get<double>();
    case Text:
        return *get<std::string>();
    case List: {
        // Created explicitly as an array, so an empty list becomes [] and not null; maps do the
        // same with {}. Nested values are converted recursively.
        nlohmann::json array = nlohmann::json::array();
        for (const Value& element : *get<ListType>())
            array.push_back(element.toJson());
        return array;
    }
    case Map: {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [name, member] : *get<MapType>())
            object[name] = member.toJson();
        return object;
    }
    }
    // Reached by a kind without a case above, which becomes JSON null.
    return nullptr;
}

// Both entries are created here, and the accessors rely on that: they dereference the lookups
// without checking.
Event::Event(const std::string& name)
    : m_value(Value::MapType{{"event", Value(name)}, {"properties", Value(Value::MapType{})}})
{
}

const std::string& Event::name() const
{
    return *m_value.get<Value::MapType>()->at("event").get<std::string>();
}

Value::MapType& Event::propertyMap()
{
    return *m_value.get<Value::MapType>()->at("properties").get<Value::MapType>();
}

const Value::MapType& Event::properties() const
{
    return *m_value.get<Value::MapType>()->at("properties").get<Value::MapType>();
}

// A second value under the same name replaces the first.
void Event::setProperty(const std::string& name, Value value)
{
    propertyMap()[name] = std::move(value);
}

bool Event::hasProperty(const std::string& name) const
{
    return properties().count(name) != 0;
}

} // namespace zel::trova
