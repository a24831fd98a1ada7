#pragma once

#include "anyrpc/value.h"

#include <QJSValue>
#include <QMetaMethod>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace zel::robot {

// One slot argument converted for the slot's parameter type (Qt's type number).
class SlotArgument {
public:
    // Raises -32602 "Cannot convert any_rpc::Value (...) to Qt type (...)" for a value that
    // is not a boolean, string or number.
    void set(const anyrpc::Value& value, int parameterType);
    QGenericArgument argument() const { return QGenericArgument(m_typeName, m_data); }

private:
    bool m_bool = false;
    int m_int = 0;
    double m_double = 0;
    QString m_string;
    QUrl m_url;
    QVariant m_variant;
    const char* m_typeName = nullptr;
    const void* m_data = nullptr;
};

// Holds a slot's return value by its return type: bool, int, QVariant or QJSValue; none else.
class SlotReturn {
public:
    explicit SlotReturn(const QMetaMethod& method);
    QGenericReturnArgument argument();
    // The held value as XML-RPC; an invalid value for no result.
    anyrpc::Value toValue() const;

private:
    enum class Kind {
        None,
        Bool,
        Int,
        Variant,
        JSValue
    } m_kind = Kind::None;
    bool m_bool = false;
    int m_int = 0;
    QVariant m_variant;
    QJSValue m_js;
};

// A property or model value as XML-RPC: bool, int, uint, QString, QUrl and user types that convert
// to int; anything else raises -32602 "Cannot convert QVariant (...) to anyrpc::Value".
anyrpc::Value toAnyRpc(const QVariant& value);

// An XML-RPC value for a property of Qt type number type; raises -32602 "Cannot convert
// anyrpc::Value (...) to QVariant (...)" when there is no conversion.
QVariant toVariant(const anyrpc::Value& value, int type);

std::string utf8(const QString& text);
QString fromValue(const anyrpc::Value& string);

} // namespace zel::robot
