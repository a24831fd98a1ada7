// Keywords made from Qt's meta-object data: slots, properties, and rows and roles of item models.
#include "robot/server.h"

#include "QmlConversions.h"
#include "implementation.h"

#include <QAbstractItemModel>
#include <QJSValue>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlPropertyMap>

namespace zel::robot {

namespace {

using anyrpc::AnyRpcException;
using detail::value_ptr;

// The fault code of every refusal raised in this file.
constexpr int invalidParams = anyrpc::AnyRpcErrorInvalidParams;

value_ptr result(anyrpc::Value value) { return value_ptr(new anyrpc::Value(std::move(value))); }

// Keywords hold their objects weakly: a scene object can be destroyed while its keywords stay.
QObject* alive(const QPointer<QObject>& object)
{
    // The weak pointer turns null when the object is destroyed. Keyword functions call this on
    // each invocation, as a plain pointer kept from registration could dangle.
    if (!object)
        throw AnyRpcException(invalidParams, "Object no longer exists");
    return object.data();
}

std::vector<std::string> parameterNames(const QMetaMethod& method)
{
    // Holds one entry per parameter, also for unnamed ones, whose entry is empty. addSlots()
    // relies on that, because the number of descriptions is the keyword's argument count.
    std::vector<std::string> names;
    for (const QByteArray& name : method.parameterNames())
        names.push_back(name.toStdString());
    return names;
}

// Who decides that an object goes: its owner. The application's "backend" view models are members
// of the shell, a QObject parent deletes its children, and what C++ or the QML engine owns
// (everything the scene created) is deleted by that owner again: a deleteLater from outside frees
// it twice and brings the client down. Only an object nobody else owns may be deleted by a call.
void refuseOwnedDeletion(QObject* object, bool published)
{
    // Each condition is enough to refuse. What passes is an object registered by addObject() that
    // has no parent and that the engine reports as owned by JavaScript.
    if (published || object->parent() || QQmlEngine::objectOwnership(object) == QQmlEngine::CppOwnership)
        throw AnyRpcException(invalidParams, "Cannot delete this object: the application or the QML engine owns it");
}

// Calls one slot with arguments converted to its parameter types. The checks for a living object,
// ownership, count and signature all come before invoke(), so a refused call has no effect on the
// object.
value_ptr callSlot(const QPointer<QObject>& target, const QMetaMethod& method, anyrpc::Value& arguments, bool published)
{
    QObject* object = alive(target);
    // Compares the whole signature, so a slot of the same name that takes parameters isn't
    // affected.
    if (method.methodSignature() == "deleteLater()")
        refuseOwnedDeletion(object, published);
    const std::size_t count = arguments.isArray() ? arguments.size() : 0;
    // QMetaMethod::invoke() takes at most ten arguments, and the two arrays below have exactly
    // that size, so this must come before the loop.
    if (count > 10)
        throw AnyRpcException(invalidParams, "Too many arguments (only 10 arguments allowed)");
    // A QGenericArgument holds only pointers, so the converted values have to stay in scope until
    // invoke() returns. Entries of generic that remain default-constructed mark the end of the
    // arguments.
    SlotArgument converted[10];
    QGenericArgument generic[10];
    for (std::size_t i = 0; i < count; ++i) {
        // Surplus arguments have no parameter to ask for a type. They are converted as unknown
        // here, and the count comparison below then refuses the call.
        const int type = static_cast<int>(i) < method.parameterCount() ? method.parameterType(static_cast<int>(i))
                                                                       : QMetaType::UnknownType;
        converted[i].set(arguments[i], type);
        generic[i] = converted[i].argument();
    }
    // Qt checks only the number of arguments of a method invoked directly; a type that does not
    // match would be read as another type. Require the exact signature, as invoking by name does.
    bool matches = static_cast<int>(count) == method.parameterCount();
    const QList<QByteArray> types = method.parameterTypes();
    // The loop runs only while matches is true. With a wrong count it never starts, which keeps
    // the index inside types.
    for (std::size_t i = 0; matches && i < count; ++i)
        matches = types[static_cast<int>(i)] == generic[i].name();
    if (!matches)
        throw AnyRpcException(invalidParams, "Could not invoke method with the given arguments");
    // Receives the return value and must outlive the call. The direct connection runs the slot on
    // this thread before invoke() returns, so the holder is filled when toValue() reads it.
    SlotReturn holder(method);
    const bool invoked = method.invoke(object, Qt::DirectConnection, holder.argument(), generic[0], generic[1],
        generic[2], generic[3], generic[4], generic[5], generic[6], generic[7],
        generic[8], generic[9]);
    if (!invoked)
        throw AnyRpcException(invalidParams, "Could not invoke method with the given arguments");
    return result(holder.toValue());
}

void addSlots(server::implementation& registry, const QString& name, const QPointer<QObject>& object,
    const QMetaObject& meta, bool published)
{
    const std::string prefix = name.toStdString() + ".";
    // Starts at 0 and not at the class's own offset, so inherited slots are included, among them
    // QObject's deleteLater(); that is why published is passed along.
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals and Q_INVOKABLE methods report another method type and get no keyword.
        if (method.methodType() != QMetaMethod::Slot)
            continue;
        detail::keyword keyword;
        keyword.documentation = "Invokes this slot with the given arguments";
        keyword.argumentNames = parameterNames(method);
        keyword.argumentDescriptions = keyword.argumentNames;
        // Captures by value, as the function is called long after this loop has ended.
        keyword.function = [object, method, published](anyrpc::Value& arguments) {
            return callSlot(object, method, arguments, published);
        };
        // Registered by bare name and by full signature. The first keyword of a name wins, so with
        // the slots set(int) and set(QString), in that order, "obj.set" calls the int one, and
        // "obj.set(QString)" is needed to reach the other.
        registry.insert(prefix + method.name().toStdString(), keyword);
        registry.insert(prefix + method.methodSignature().toStdString(), keyword);
    }
}

void addProperties(server::implementation& registry, const QString& name, const QPointer<QObject>& object,
    const QMetaObject& meta)
{
    const std::string prefix = name.toStdString() + ".";
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const std::string propertyName = property.name();
        // Names with two leading underscores are left out.
        if (propertyName.compare(0, 2, "__") == 0)
            continue;
        detail::keyword getter;
        getter.documentation = "Retrieves the value of this property";
        getter.function = [object, property](anyrpc::Value&) {
            const QVariant value = property.read(alive(object));
            if (!value.isValid())
                throw AnyRpcException(invalidParams, "Could not get property");
            return result(toAnyRpc(value));
        };
        registry.insert(prefix + propertyName, getter);
        // A read-only property keeps its getter and gets no setter keyword.
        if (!property.isWritable())
            continue;
        detail::keyword setter;
        setter.documentation = "Sets the value of this property";
        setter.argumentNames = {"value"};
        setter.argumentDescriptions = {"The value to be set"};
        setter.function = [object, property](anyrpc::Value& arguments) {
            QObject* target = alive(object);
            // Checked before arguments[0] is touched, since indexing a value can create elements
            // or raise an error of its own.
            if (!arguments.isArray() || arguments.size() != 1)
                throw AnyRpcException(invalidParams, "Wrong number of arguments (expected 1)");
            // Converts to the property's own type first; a write that Qt refuses becomes a fault,
            // so the caller doesn't take it for success.
            if (!property.write(target, toVariant(arguments[0], property.userType())))
                throw AnyRpcException(invalidParams, "Could not set property to the given value");
            // Null means that the keyword has no result.
            return value_ptr();
        };
        // The name has a space before the equals sign: a property text of obj is set by "obj.text
        // =".
        registry.insert(prefix + propertyName + " =", setter);
    }
}

void addModel(server::implementation& registry, const QString& name, QAbstractItemModel* model)
{
    const QPointer<QObject> object(model);
    // The cast down is valid because the weak pointer was made from a QAbstractItemModel. Going
    // through alive() on each call covers a model destroyed since.
    auto modelOf = [object] { return static_cast<QAbstractItemModel*>(alive(object)); };
    detail::keyword rows;
    rows.documentation = "Retrieves the number of rows in this QAbstractListModel";
    rows.function = [modelOf](anyrpc::Value&) { return result(anyrpc::Value(static_cast<std::int32_t>(modelOf()->rowCount()))); };
    registry.insert(QStringLiteral("%1:row_count").arg(name).toStdString(), rows);

    // Roles are read once, here. A role the model adds later gets no keyword, whereas row counts
    // are read afresh on each call.
    const QHash<int, QByteArray> roles = model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        const int role = it.key();
        const QString roleName = QString::fromLatin1(it.value());
        detail::keyword keyword;
        keyword.documentation = QStringLiteral("Returns the value of the role %1 for the row given as index").arg(roleName).toStdString();
        keyword.argumentNames = {"index"};
        keyword.argumentDescriptions = {""};
        keyword.function = [modelOf, role](anyrpc::Value& arguments) {
            QAbstractItemModel* target = modelOf();
            if (!arguments.isArray() || arguments.size() != 1)
                throw AnyRpcException(invalidParams, "Wrong number of arguments (expected 1)");
            // Needed because getInt() gives 0 for anything that is no number: without it the text
            // "3" would silently read row 0.
            if (!arguments[0].isNumber())
                throw AnyRpcException(invalidParams, "Index is not a number");
            const int row = arguments[0].getInt();
            const int count = target->rowCount();
            // With 3 rows, index 3 is refused and the message names 0 to 2. An empty model refuses
            // every index and reports the range as 0 to -1. Checking here keeps bad rows away from
            // index() and data().
            if (row < 0 || row >= count)
                throw AnyRpcException(invalidParams, "Index out of range. Index is " + std::to_string(row) + ", allowed range is 0 to " + std::to_string(count - 1));
            // Always column 0, as for a list; the role selects the value.
            const QVariant value = target->data(target->index(row, 0), role);
            if (!value.isValid())
                throw AnyRpcException(invalidParams, "Could not get model data for role and index");
            return result(toAnyRpc(value));
        };
        registry.insert(QStringLiteral("%1:%2").arg(name, roleName).toStdString(), keyword);
    }
}

// published: one of the application's "backend" objects, which the application owns.
void addObjectKeywords(server::implementation& registry, const QString& name, QObject* object, bool published)
{
    // A null object is skipped without an error.
    if (!object || !object->metaObject())
        return;
    const QMetaObject& meta = *object->metaObject();
    const QPointer<QObject> weak(object);
    // Slots come before properties, and the first keyword of a name wins: a slot sharing its name
    // with a property keeps the bare name, and the property's getter is not reachable by it.
    addSlots(registry, name, weak, meta, published);
    addProperties(registry, name, weak, meta);
    if (auto* model = qobject_cast<QAbstractItemModel*>(object))
        addModel(registry, name, model);
}

} // namespace

// Not published, so deleteLater depends on the object's parent and ownership alone.
void server::addObject(const QString& name, QObject* object) { addObjectKeywords(*impl_, name, object, false); }

void server::addPropertyMap(QQmlPropertyMap& map)
{
    // Works on the map as it is now; keys added or objects replaced afterwards get no keywords
    // until it is called again.
    for (const QString& key : map.keys()) {
        const QVariant value = map.value(key);
        QObject* object = nullptr;
        // For these types the variant stores the object pointer itself, so constData() is the
        // address of that pointer and has to be dereferenced once.
        if (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject
            || value.userType() == QMetaType::QObjectStar)
            object = *static_cast<QObject* const*>(value.constData());
        else if (value.canConvert<QObject*>())
            object = value.value<QObject*>();
        // Plain values such as numbers or strings, and null pointers, end up here as null and are
        // passed over.
        if (object)
            addObjectKeywords(*impl_, key, object, true);
    }
}

} // namespace zel::robot
