// Every signal of the client's own objects can be queued: a signal that reaches the other thread
// with an argument type Qt does not know by the name the signal spells is dropped with a warning
// only, so a button that does nothing is all the user sees. Every signal, not only those connected
// at the start, since the window connects some of them later.
#include "TestSettings.h"
#include "startup/ClientApplication.h"
#include "startup/TypeRegistrations.h"
#include "DeploymentOrchestrator.h"
#include "window/MainWindow.h"

#include <QMetaMethod>
#include <QMetaType>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace zel::cloud::client;

// Qt's object hooks, as tools that look at a running program use them: called as each QObject is
// built and destroyed, on the thread that does so.
namespace QHooks {
enum HookIndex {
    HookDataVersion = 0,
    HookDataSize = 1,
    QtVersion = 2,
    AddQObject = 3,
    RemoveQObject = 4
};
using ObjectCallback = void (*)(QObject*);
} // namespace QHooks
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

QMutex g_objectsMutex;
std::set<QObject*> g_objects;

void objectAdded(QObject* object)
{
    QMutexLocker lock(&g_objectsMutex);
    g_objects.insert(object);
}

void objectRemoved(QObject* object)
{
    QMutexLocker lock(&g_objectsMutex);
    g_objects.erase(object);
}

// Records every QObject alive between its construction and its destruction.
class ObjectRecorder {
public:
    ObjectRecorder()
    {
        m_added = qtHookData[QHooks::AddQObject];
        m_removed = qtHookData[QHooks::RemoveQObject];
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
    }
    ~ObjectRecorder()
    {
        qtHookData[QHooks::AddQObject] = m_added;
        qtHookData[QHooks::RemoveQObject] = m_removed;
        QMutexLocker lock(&g_objectsMutex);
        g_objects.clear();
    }
    // The objects of the calling thread, which none can destroy while it runs this.
    std::vector<QObject*> objectsOfThisThread() const
    {
        QMutexLocker lock(&g_objectsMutex);
        std::vector<QObject*> objects;
        for (QObject* object : g_objects)
            if (object->thread() == QThread::currentThread())
                objects.push_back(object);
        return objects;
    }

private:
    quintptr m_added = 0;
    quintptr m_removed = 0;
};

// What a queued call needs of each argument, as Qt decides it when the signal is emitted: a
// pointer goes as a plain address, any other type must be known by the name the signal spells.
bool canQueue(const QByteArray& typeName)
{
    return typeName.endsWith('*') || QMetaType::type(typeName.constData()) != QMetaType::UnknownType;
}

// "Class::signal(Type) [Type]" for each signal of the client's own classes (those of its
// namespace) that cannot be queued.
QStringList unqueueableSignals(const std::vector<QObject*>& objects)
{
    std::set<QString> found;
    for (QObject* object : objects) {
        for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
            if (!QByteArray(meta->className()).startsWith("zel::"))
                continue;
            for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
                const QMetaMethod method = meta->method(index);
                if (method.methodType() != QMetaMethod::Signal)
                    continue;
                for (const QByteArray& type : method.parameterTypes()) {
                    if (!canQueue(type))
                        found.insert(QString::fromLatin1(meta->className()) + "::"
                            + QString::fromLatin1(method.methodSignature()) + " [" + type + "]");
                }
            }
        }
    }
    return {found.begin(), found.end()};
}

} // namespace

TEST(QueuedSignalTypes, EverySignalOfTheBuiltClientCanBeQueued)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("ZEL_CLIENT_SELF_UPDATE", "skip");
    clientSettingsStore();
    registerMetaTypes();
    registerQmlTypes();
    ObjectRecorder recorder;
    int argc = 1;
    char name[] = "Orvane";
    char* argv[] = {name, nullptr};
    ClientApplication app(argc, argv);
    ASSERT_TRUE(app.isPrimaryInstance());
    ASSERT_NE(app.mainWindow(), nullptr);
    QStringList unqueueable;
    // Once the event loop has run, so that what the window loads and connects late is there too;
    // the objects of each of the two threads on their own thread.
    QTimer::singleShot(0, &app, [&] {
        unqueueable = unqueueableSignals(recorder.objectsOfThisThread());
        QMetaObject::invokeMethod(
            &app.deploymentOrchestrator(),
            [&] { unqueueable += unqueueableSignals(recorder.objectsOfThisThread()); }, Qt::BlockingQueuedConnection);
        unqueueable.removeDuplicates();
        app.requestQuit();
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(unqueueable.isEmpty()) << unqueueable.join('\n').toStdString();
}
