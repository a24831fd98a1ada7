#pragma once

// The client program in a real window on the test's own X server, driven as a user drives it:
// pointer and key events from xdotool at places taken from the window's geometry, and what the
// window shows read through screenshots and the program's automation keywords (XML-RPC on
// 127.0.0.1). The program reaches the test's own development service; its log is kept for the
// checks that no QML warning or script error was given.
#include <devservice/DevService.h>

#include <QImage>
#include <QColor>
#include <QJsonArray>
#include <QJsonValue>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zel::cloud::client::test {

inline const char* const kDemoUser = "demo@velmora.example";
inline const char* const kDemoPassword = "demo-password";
inline const char* const kFullProductName = "Grainfield";
inline const char* const kPlayerName = "Lowtide Player";

// Bounds of the waits: generous, since a loaded machine may be slow; a wait ends as soon as the
// awaited state shows.
constexpr int kStepMs = 60000;

// Handles the test's own events (the service's replies need none) until the condition holds.
bool waitUntil(const std::function<bool()>& condition, int ms = kStepMs);
// The middle of the sign-in form's fields, in a window of the given place.
QPoint userNameField(const QRect& window);
QPoint passwordField(const QRect& window);

// The answer of one keyword: its status ("PASS", "FAIL", or "FAULT" for an XML-RPC fault) and value.
struct KeywordResult {
    QString status;
    QJsonValue value;
    QString error;
    bool passed() const { return status == QLatin1String("PASS"); }
};

// A child process that inherits none of the test's descriptors beyond its standard channels: the
// service's listening sockets in the test process must close when the service stops, not live
// on in the client or a helper, where they would still accept connections nobody answers.
class ChildProcess : public QProcess {
protected:
    void setupChildProcess() override;
};

class WindowProgram {
public:
    // Starts the program as built, on the current test's machine, pointed at the service.
    explicit WindowProgram(const zel::devservice::DevService& service);
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // Waits until the window is on the screen and its keywords answer; when it never does, says
    // on the test's error output whether the program is still running or how it ended.
    bool ready();
    // Whether the program runs, or how it ended: its exit status or why it did not start, and
    // everything it wrote.
    QString howItEnded();
    // Ends the program as the desktop session's end does; its exit code, or -1.
    int terminate();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The automation keywords.
    KeywordResult keyword(const QString& name, const QJsonArray& arguments = {});
    QJsonValue value(const QString& name, const QJsonArray& arguments = {});
    QString text(const QString& name) { return value(name).toVariant().toString(); }
    int number(const QString& name, const QJsonArray& arguments = {}) { return value(name, arguments).toInt(-1); }
    // Waits until the keyword's value equals the expected one; false when it never did.
    bool waitForValue(const QString& name, const QJsonValue& expected, int ms = kStepMs);

    // The rows of a list model as the views read them: every role of interest by name.
    struct Row {
        QString name;
        QString upid;
        int status = -1;
        qint64 totalBytes = -1;
        QString version;
        QString installedVersion;
        QString listIcon;
        QString cardIcon;
        QString vendor;
        QString descriptionShort;
    };
    QList<Row> rows(const QString& model);
    std::optional<Row> row(const QString& model, const QString& name);
    // The model's rows in a line each, for a failure's message.
    std::string describe(const QString& model);
    // Waits until the model has a row of the name in the status (-1: any status).
    bool waitForRow(const QString& model, const QString& name, int status = -1, int ms = kStepMs);
    bool waitForNoRow(const QString& model, const QString& name, int ms = kStepMs);

    // The window's place on the screen.
    QRect geometry();
    // How many windows of the program show (the main window, and a dialog of its own while open).
    int windowCount();
    // The ids of those windows, and the id of the window that has the keyboard focus (of any program).
    QStringList windows();
    QString focusedWindow();
    // The place on the screen of one of those windows, by its id.
    QRect windowGeometry(const QString& id);
    // A click at a point of the screen.
    void clickOnScreen(const QPoint& at);
    // Pointer and keys, at a point inside the window (a click of the left button by default).
    void click(const QPoint& inWindow, int button = 1, int times = 1);
    void moveTo(const QPoint& inWindow);
    void type(const QString& text);
    void key(const QString& keySequence);

    // The screen as the user sees it, saved into the build's screenshot folder under the name.
    QImage screenshot(const QString& name);
    QImage screen();
    // Waits until the screen shows the colour at the point of the window.
    bool waitForColour(const QPoint& inWindow, const QColor& colour, int ms = kStepMs);

    // The sign-in form, as a user fills it: each field cleared and typed into, then Return.
    void signIn(const QString& user, const QString& password);

    // Everything the program logged so far.
    QString log();
    // Lines of the log that no run may show: queued arguments of unregistered types, script
    // errors and QML warnings.
    QStringList faults();

private:
    void startBridge();

    ChildProcess m_process;
    ChildProcess m_bridge;
    QString m_log;
    int m_robotPort = 0;
    QRect m_geometry;
};

} // namespace zel::cloud::client::test
