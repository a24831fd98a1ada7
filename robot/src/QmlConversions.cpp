/*
 * Converts values between anyrpc and Qt in both directions, for slot calls and for single QVariant
 * values. For a slot call, SlotArgument and SlotReturn own the storage that Qt's generic arguments
 * point into, so set comes before argument, and toValue comes after the call has filled the return
 * slot. toAnyRpc and toVariant handle plain values and raise an invalid-parameters exception when
 * no rule fits.
 */
#include "QmlConversions.h"

#include <QObject>

namespace zel::robot {

namespace {

constexpr int invalidParams = anyrpc::AnyRpcErrorInvalidParams;

} // namespace

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The explicit length keeps embedded null characters, which would otherwise end the copy
    // early.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromValue(const anyrpc::Value& string)
{
    return QString::fromUtf8(string.getString(), static_cast<int>(string.getStringLength()));
}

// The value's own kind picks the branch and the parameter type only refines it, so a boolean goes
// out as bool whatever the slot declares. m_data points at a member of this object, which must
// therefore stay alive and in place until the call is done; a copy would still point into the
// original.
void SlotArgument::set(const anyrpc::Value& value, int parameterType)
{
    if (value.isBool()) {
        m_bool = value.isTrue();
        m_typeName = "bool";
        m_data = &m_bool;
    } else if (value.isString()) {
        if (parameterType == QMetaType::QUrl) {
            m_url = QUrl::fromUserInput(fromValue(value));
            m_typeName = "QUrl";
            m_data = &m_url;
        } else if (parameterType == QMetaType::QVariant) {
            m_variant = fromValue(value);
            m_typeName = "QVariant";
            m_data = &m_variant;
        } else {
            m_string = fromValue(value);
            m_typeName = "QString";
            m_data = &m_string;
        }
    } else if (value.isNumber()) {
        // Only an int parameter gets an int. A number for another type goes out as double, so 5
        // becomes 5.0.
        if (parameterType == QMetaType::Int) {
            m_int = value.getInt();
            m_typeName = "int";
            m_data = &m_int;
        } else {
            m_double = value.getDouble();
            m_typeName = "double";
            m_data = &m_double;
        }
    } else {
        throw anyrpc::AnyRpcException(invalidParams, "Cannot convert any_rpc::Value (" + std::to_string(value.getType()) + ") to Qt type (" + std::to_string(parameterType) + ")");
    }
}

// QJSValue is matched by name because it has no fixed QMetaType constant. A return type outside
// these four leaves m_kind at None.
SlotReturn::SlotReturn(const QMetaMethod& method)
{
    const int type = method.returnType();
    if (type == QMetaType::Bool)
        m_kind = Kind::Bool;
    else if (type == QMetaType::Int)
        m_kind = Kind::Int;
    else if (type == QMetaType::QVariant)
        m_kind = Kind::Variant;
    else if (qstrcmp(method.typeName(), "QJSValue") == 0)
        m_kind = Kind::JSValue;
}

// Qt writes the result through this pointer, so the object must outlive the call. For None, the
// empty argument tells Qt that no result is wanted.
QGenericReturnArgument SlotReturn::argument()
{
    switch (m_kind) {
    case Kind::Bool: return QGenericReturnArgument("bool", &m_bool);
    case Kind::Int: return QGenericReturnArgument("int", &m_int);
    case Kind::Variant: return QGenericReturnArgument("QVariant", &m_variant);
    case Kind::JSValue: return QGenericReturnArgument("QJSValue", &m_js);
    case Kind::None: break;
    }
    return QGenericReturnArgument();
}

anyrpc::Value SlotReturn::toValue() const
{
    switch (m_kind) {
    case Kind::Bool: return anyrpc::Value(m_bool);
    case Kind::Int: return anyrpc::Value(static_cast<std::int32_t>(m_int));
    case Kind::Variant: return anyrpc::Value(utf8(m_variant.toString()));
    case Kind::JSValue:
        if (m_js.isBool())
            return anyrpc::Value(m_js.toBool());
        if (m_js.isNumber())
            return anyrpc::Value(m_js.toNumber());
        // An object is returned as its address in decimal text, so the caller receives a string,
        // not a number.
        if (m_js.isQObject())
            return anyrpc::Value(std::to_string(reinterpret_cast<quintptr>(m_js.toQObject())));
        if (m_js.isString())
            return anyrpc::Value(utf8(m_js.toString()));
        break;
    case Kind::None: break;
    }
    return anyrpc::Value();
}

anyrpc::Value toAnyRpc(const QVariant& value)
{
    const int type = value.userType();
    switch (type) {
    case QMetaType::Bool: return anyrpc::Value(value.toBool());
    case QMetaType::Int: return anyrpc::Value(static_cast<std::int32_t>(value.toInt()));
    case QMetaType::UInt: return anyrpc::Value(static_cast<std::uint32_t>(value.toUInt()));
    case QMetaType::QString: return anyrpc::Value(utf8(value.toString()));
    case QMetaType::QUrl: return anyrpc::Value(utf8(value.toUrl().toString()));
    default: break;
    }
    // The lower bound keeps built-in types out: a double also converts to int, but would lose its
    // fraction, so it ends in the exception instead.
    if (type >= QMetaType::User && value.canConvert<int>())
        return anyrpc::Value(static_cast<std::int32_t>(value.toInt()));
    throw anyrpc::AnyRpcException(invalidParams, "Cannot convert QVariant (" + std::to_string(type) + ") to anyrpc::Value");
}

QVariant toVariant(const anyrpc::Value& value, int type)
{
    if (value.isBool())
        return QVariant(value.isTrue());
    if (value.isString()) {
        if (type == QMetaType::QString)
            return QVariant(fromValue(value));
        if (type == QMetaType::QUrl) {
            const QUrl url = QUrl::fromUserInput(fromValue(value));
            // An invalid URL falls through to the exception at the end, as does a string for a
            // type other than QString or QUrl.
            if (url.isValid())
                return QVariant(url);
        }
    } else if (value.isNumber()) {
        // User types are set from a plain int, the same form toAnyRpc gives them.
        if (type == QMetaType::Int || type >= QMetaType::User)
            return QVariant(value.getInt());
        if (type == QMetaType::UInt)
            return QVariant(value.getUint());
        if (type == QMetaType::Double)
            return QVariant(value.getDouble());
    }
    throw anyrpc::AnyRpcException(invalidParams, "Cannot convert anyrpc::Value (" + std::to_string(value.getType()) + ") to QVariant (" + std::to_string(type) + ")");
}

} // namespace zel::robot
