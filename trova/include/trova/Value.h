#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zel::trova {

// The value of one event property. There is no boolean kind: flags are signed integers 0 or 1.
class Value {
public:
    enum Kind : int {
        Signed = 0,
        Unsigned = 1,
        Double = 2,
        Text = 3,
        List = 4,
        Map = 5
    };
    using ListType = std::vector<Value>;
    using MapType = std::map<std::string, Value>;

    Value()
        : m_data(std::int64_t(0)) {}
    Value(std::int64_t number)
        : m_data(number) {}
    Value(std::int32_t number)
        : m_data(std::int64_t(number)) {}
    Value(std::uint64_t number)
        : m_data(number) {}
    Value(std::uint32_t number)
        : m_data(std::uint64_t(number)) {}
    Value(double number)
        : m_data(number) {}
    Value(std::string text)
        : m_data(std::move(text)) {}
    Value(const char* text)
        : m_data(std::string(text ? text : "")) {}
    Value(ListType list)
        : m_data(std::move(list)) {}
    Value(MapType map)
        : m_data(std::move(map)) {}

    Kind kind() const { return static_cast<Kind>(m_data.index()); }

    template <class T>
    const T* get() const { return std::get_if<T>(&m_data); }
    template <class T>
    T* get() { return std::get_if<T>(&m_data); }

    // Integers stay integers (signed or unsigned), doubles keep their fraction, texts are strings.
    nlohmann::json toJson() const;

    friend bool operator==(const Value& a, const Value& b) { return a.m_data == b.m_data; }
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    std::variant<std::int64_t, std::uint64_t, double, std::string, ListType, MapType> m_data;
};

// One usage event: a map holding the name ("event") and the properties ("properties").
class Event {
public:
    explicit Event(const std::string& name);

    const std::string& name() const;
    // Stores the value under the name, replacing an earlier one.
    void setProperty(const std::string& name, Value value);
    bool hasProperty(const std::string& name) const;
    const Value::MapType& properties() const;
    const Value& value() const { return m_value; }

private:
    Value::MapType& propertyMap();

    Value m_value;
};

} // namespace zel::trova
