/*
 * Drives a real window for the tests: it opens it, sends it mouse and key events, and finds its
 * items by object name. A test prepares the inherited parts, calls open() and then acts through
 * the helpers, which need the window to exist. Between construction and destruction a process-wide
 * message handler collects QML warnings, and the destructor turns them into a test failure.
 */
#include "WindowHarness.h"

#include <testsupport/QtWaitUntil.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace zel::cloud::client::test {

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    return zel::test::waitUntilWithEvents(condition, std::chrono::milliseconds(ms));
}

QUrl folder(const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); }
// Pads the number with zeros to twelve digits, so 7 gives an identifier ending in 000000000007.
QString upidOf(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }
QString downloadIdOf(int n) { return QStringLiteral("11111111-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

namespace {

// Qt takes a plain function pointer as message handler, with no room for a fixture pointer, so the
// state it needs is global.
QStringList g_qmlWarnings;
QtMessageHandler g_previousHandler = nullptr;

// Any warning from a QML file, a binding loop or a script error fails the test that caused it.
void watchForQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const QRegularExpression qmlProblem(
        QStringLiteral("qrc:|file:|Binding loop|ReferenceError|TypeError|Unable to assign"));
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(qmlProblem))
        g_qmlWarnings << message;
    // Passing the message on keeps it in the test's normal output as well.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

WindowTest::WindowTest()
{
    g_qmlWarnings.clear();
    g_previousHandler = qInstallMessageHandler(watchForQmlWarnings);
}

WindowTest::~WindowTest()
{
    // The window is destroyed while the handler is still installed, so warnings raised during its
    // teardown count too. The base destructor then finds the pointer already empty.
    window.reset();
    qInstallMessageHandler(g_previousHandler);
    EXPECT_TRUE(g_qmlWarnings.isEmpty()) << g_qmlWarnings.join('\n').toStdString();
}

MainWindow& WindowTest::open()
{
    build();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000));
    // No window manager runs on the test's X server to activate the window.
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    settle();
    return *window;
}

void WindowTest::settle()
{
    // The empty step returns once the worker has run what was queued before it, and
    // processEvents() then delivers what the worker posted back. Three rounds cover a chain in
    // which one answer triggers the next request.
    for (int i = 0; i < 3; ++i) {
        onWorker([] {});
        QCoreApplication::processEvents();
    }
}

QVariant WindowTest::storedInFile(const QString& key)
{
    QString fileName;
    // The store lives on the worker thread, so it is synced there. Capturing fileName by reference
    // works because onWorker() blocks until the step is done.
    onWorker([&] {
        store->sync();
        fileName = store->fileName();
    });
    return QSettings(fileName, QSettings::IniFormat).value(key);
}

namespace {

// Items made by a Repeater are visual children only, so the search follows the item tree.
QQuickItem* findItem(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    // Falls back to the QObject tree for objects that have a parent there but are not among the
    // visual children.
    return item->findChild<QQuickItem*>(objectName);
}

} // namespace

QQuickItem* WindowTest::item(const char* objectName) const
{
    QQuickItem* found = window ? findItem(window->rootObject(), QString::fromLatin1(objectName)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no item " << objectName;
    // A miss is recorded as a failure, and the shared empty item lets callers use the result
    // without a null check.
    static QQuickItem nothing;
    return found ? found : &nothing;
}

void WindowTest::click(const char* objectName)
{
    QQuickItem* target = item(objectName);
    // Mouse events take window coordinates: a 100 by 40 item at scene position (10, 20) is clicked
    // at (60, 40).
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

void WindowTest::typeInto(const char* objectName, const QString& text)
{
    QQuickItem* field = item(objectName);
    field->forceActiveFocus();
    for (const QChar character : text)
        QTest::keyClick(window.get(), character.toLatin1());
}

QQuickItem* WindowTest::maybeItem(const QString& objectName) const
{
    // Searches the visual tree breadth first and, unlike item(), returns null on a miss without
    // failing the test, so it can be polled.
    QList<QQuickItem*> pending{window->rootObject()};
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (next->objectName() == objectName)
            return next;
        pending << next->childItems();
    }
    return nullptr;
}

QQuickItem* WindowTest::named(const QString& objectName) const
{
    // Generous: on a loaded machine a section's delegates may take seconds to be created.
    QQuickItem* found = nullptr;
    // The search starts afresh on each poll, because delegates can appear or be replaced while
    // events run.
    zel::test::waitUntilWithEvents([&] { return (found = maybeItem(objectName)) != nullptr; }, std::chrono::seconds(30));
    if (!found)
        ADD_FAILURE() << "no item " << objectName.toStdString();
    static QQuickItem nothing;
    return found ? found : &nothing;
}

void WindowTest::clickOn(QQuickItem* target)
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

void WindowTest::showSection(int index)
{
    item("qmlSidebar")->setProperty("currentIndex", index);
    QCoreApplication::processEvents();
}

void WindowTest::screenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name));
}

} // namespace zel::cloud::client::test
