/*
 * Starts the client program as a separate process and operates it from outside, as a user and as a
 * robot. The constructor prepares settings and environment and starts it; ready() then reads the
 * robot server's port from the program's output, starts a small Python bridge to that port and
 * waits for the window. Only after that can keyword() and the calls built on it, such as value()
 * and rows(), get answers. Mouse, keyboard and window positions go through xdotool, and pictures
 * of the screen through ImageMagick's import. The program's output is collected in one log that
 * serves the start-up, the failure reports and the search for faults.
 */
#include "WindowProgram.h"

#include <testsupport/WaitUntil.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <iostream>
#include <cstdlib>
#include <unistd.h>

namespace zel::cloud::client::test {

namespace {

// One line of JSON in, one out: [keyword, arguments] becomes the run_keyword answer.
const char* const kBridgeScript = R"(
import json, sys, xmlrpc.client
server = xmlrpc.client.ServerProxy(sys.argv[1], allow_none=True)
for line in sys.stdin:
    name, arguments = json.loads(line)
    try:
        answer = server.run_keyword(name, arguments)
        out = {"status": answer.get("status"), "return": answer.get("return"), "error": answer.get("error", "")}
    except xmlrpc.client.Fault as fault:
        out = {"status": "FAULT", "return": None, "error": fault.faultString}
    except Exception as failure:
        out = {"status": "FAULT", "return": None, "error": str(failure)}
    print(json.dumps(out, default=str), flush=True)
)";

// Waits at most kStepMs. A program that is missing or fails gives empty or partial text and no
// error, so callers have to cope with an answer that does not match.
QString run(const QString& program, const QStringList& arguments)
{
    ChildProcess process;
    process.start(program, arguments);
    process.waitForFinished(kStepMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Without this a child would inherit descriptors the test holds open, and could keep a file or
// connection open after the test has closed it.
void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec, after the standard channels are in place. The
    // descriptors past them are marked to close at the exec rather than closed here: the process's
    // own channel that reports a failed exec stays open until then, so such a failure shows as a
    // program that did not start, with its reason, not as one that started and exited at once.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        ::closefrom(3);
}

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    // Looks at the other program's window cost an xdotool run each: a tenth of a second apart.
    return zel::test::waitUntil(condition, std::chrono::milliseconds(ms), [] {
        // Handling events here lets the process objects notice output and exits, so a condition
        // that looks at them can change between two looks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    });
}

WindowProgram::WindowProgram(const zel::devservice::DevService& service)
{
    // The program's settings store on this machine: the robot server on a free port, the window
    // at the screen's corner.
    {
        // The inner block matters: the settings are written to the file when the object is
        // destroyed, which has to happen before the program starts and reads them. The program
        // inherits the same XDG_CONFIG_HOME with the environment below.
        QSettings store(QDir(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME"))).filePath("Velmora/Orvane.conf"),
            QSettings::IniFormat);
        // Port 0 lets the system choose a free one, so programs running side by side do not
        // collide. ready() learns the number from the output.
        store.setValue("robotRpcPort", 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZEL_CLIENT_SELF_UPDATE", "skip");
    environment.insert("ZEL_CLIENT_DISABLE_FILE_LOGGING", "1");
    // The program reads these variables while it sets up its configuration, so they have to be in
    // place before the start.
    environment.insert("ORVANE_TEST_API_PORT", QString::number(service.port()));
    environment.insert("ORVANE_TEST_WEBSOCKET_URL", QString::fromStdString(service.notificationUrl()));
    environment.insert("ORVANE_TEST_API_APP_TOKEN", "orvane-dev-application-token");
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(ORVANE_LOOPBACK_CLIENT), {"--robotRpc", "--robotQml"});
}

// The bridge goes first: closing its input ends its loop over the lines, and it is killed only if
// it has not ended after 5 seconds. The program is then killed without being asked; a test that
// wants an orderly end calls terminate() before.
WindowProgram::~WindowProgram()
{
    if (m_bridge.state() != QProcess::NotRunning) {
        m_bridge.closeWriteChannel();
        if (!m_bridge.waitForFinished(5000))
            m_bridge.kill();
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kStepMs);
    }
}

// Reading empties the process's channels, so the text is added to m_log and the whole of it
// returned. Errors are appended before standard output, so the order between the two channels is
// not kept.
QString WindowProgram::log()
{
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    m_log += QString::fromUtf8(m_process.readAllStandardOutput());
    return m_log;
}

bool WindowProgram::ready()
{
    static const QRegularExpression listening(QStringLiteral("Robot RPC server listening on 127\\.0\\.0\\.1:(\\d+)"));
    // The program's own line that its keywords answer, or its end: the state it shows is what the
    // process did, never a state read before its start has even been reported.
    const bool started = waitUntil([&] {
        // The search runs over the whole log every time, since the line may arrive in pieces. A
        // port of 0 means that it has not been seen yet.
        const auto match = listening.match(log());
        if (match.hasMatch())
            m_robotPort = match.captured(1).toInt();
        return m_robotPort != 0 || m_process.state() == QProcess::NotRunning;
    },
        int(zel::test::kHangLimit.count()));
    if (!started || m_robotPort == 0) {
        std::cerr << "The program did not come up: " << howItEnded().toStdString() << "\n";
        return false;
    }
    // The bridge is given the port on its command line, so it cannot start before the port is
    // known.
    startBridge();
    const bool shown = waitUntil([&] {
        // A program that has ended stops the wait early instead of using up the limit. Otherwise
        // the window must have a size on the screen and the main form must answer as visible.
        return !running() || (geometry().isValid() && keyword("qmlMainForm.visible").passed());
    },
        int(zel::test::kHangLimit.count()));
    if (!shown || !running()) {
        std::cerr << "The window did not show: " << howItEnded().toStdString() << "\n";
        return false;
    }
    return true;
}

QString WindowProgram::howItEnded()
{
    if (m_process.state() != QProcess::NotRunning)
        return QStringLiteral("still running (state %1), no sign of its window").arg(int(m_process.state()));
    // Whatever it wrote before it ended is still in its channels.
    log();
    // A program that never started has no exit status, so this is settled before the status is
    // read.
    if (m_process.error() == QProcess::FailedToStart)
        return QStringLiteral("it did not start: %1").arg(m_process.errorString());
    const QString how = m_process.exitStatus() == QProcess::CrashExit
        ? QStringLiteral("it was ended by signal %1").arg(m_process.exitCode())
        : QStringLiteral("it exited with status %1").arg(m_process.exitCode());
    return how + QStringLiteral("; its output:\n") + (m_log.isEmpty() ? QStringLiteral("(none)") : m_log);
}

void WindowProgram::startBridge()
{
    // Python's own errors go to the test's error output, so they cannot mix with the answers read
    // from the standard output.
    m_bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bridge.start(QStringLiteral("python3"),
        {"-c", QString::fromLatin1(kBridgeScript), QStringLiteral("http://127.0.0.1:%1/").arg(m_robotPort)});
    m_bridge.waitForStarted(kStepMs);
}

// Gives the program's exit code if it ends by itself in time. It gives -1 if it does not, or if
// the signal kills it, because that is not a normal exit.
int WindowProgram::terminate()
{
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(kStepMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    log();
    return m_process.exitCode();
}

// Sends one request and waits for its answer before returning, so requests and answers stay paired
// by their order alone. A bridge that is not running is reported as a fault at once.
KeywordResult WindowProgram::keyword(const QString& name, const QJsonArray& arguments)
{
    KeywordResult result;
    if (m_bridge.state() != QProcess::Running) {
        result.status = QStringLiteral("FAULT");
        result.error = QStringLiteral("no keyword bridge");
        return result;
    }
    const QJsonArray request{name, arguments};
    // The compact form has no line breaks of its own, which the bridge relies on, as it reads one
    // request per line: ["qmlMainForm.visible",[]] and a newline.
    m_bridge.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_bridge.waitForBytesWritten(kStepMs);
    QDeadlineTimer deadline(kStepMs);
    // Data may arrive in parts, so the loop goes on until a whole line is there, the time is up or
    // the bridge has ended.
    while (!m_bridge.canReadLine() && !deadline.hasExpired() && m_bridge.state() == QProcess::Running)
        m_bridge.waitForReadyRead(100);
    const QJsonObject answer = QJsonDocument::fromJson(m_bridge.readLine()).object();
    // With no usable answer the object is empty, and the missing status becomes FAULT.
    result.status = answer.value("status").toString(QStringLiteral("FAULT"));
    result.value = answer.value("return");
    result.error = answer.value("error").toString();
    return result;
}

QJsonValue WindowProgram::value(const QString& name, const QJsonArray& arguments)
{
    const KeywordResult result = keyword(name, arguments);
    // Undefined marks a failed keyword and differs from null, which a keyword may return, so
    // waitForValue() does not take a failure for an expected null.
    return result.passed() ? result.value : QJsonValue(QJsonValue::Undefined);
}

bool WindowProgram::waitForValue(const QString& name, const QJsonValue& expected, int ms)
{
    return waitUntil([&] { return value(name) == expected; }, ms);
}

// Asks for one role of one row at a time, ten requests a row, so three rows take thirty besides
// the count. The program keeps running meanwhile, so the result is not a snapshot of a single
// moment.
QList<WindowProgram::Row> WindowProgram::rows(const QString& model)
{
    QList<Row> found;
    const int count = number(model + ":row_count");
    for (int i = 0; i < count; ++i) {
        const QJsonArray at{i};
        auto text = [&](const char* role) { return value(model + ":" + role, at).toVariant().toString(); };
        Row row;
        row.name = text("name");
        row.upid = text("upid");
        row.totalBytes = value(model + ":totalBytes", at).toVariant().toLongLong();
        // A status that is not a number becomes -1.
        row.status = value(model + ":status", at).toInt(-1);
        row.version = text("version");
        row.installedVersion = text("installedVersion");
        row.listIcon = text("listIcon");
        row.cardIcon = text("cardIcon");
        row.vendor = text("vendor");
        row.descriptionShort = text("descriptionShort");
        found << row;
    }
    return found;
}

// Reads the model anew on each call and returns the first row with that name, so a later duplicate
// is not seen.
std::optional<WindowProgram::Row> WindowProgram::row(const QString& model, const QString& name)
{
    for (const Row& row : rows(model))
        if (row.name == name)
            return row;
    return std::nullopt;
}

std::string WindowProgram::describe(const QString& model)
{
    QStringList lines{model + ":"};
    for (const Row& row : rows(model))
        lines << QStringLiteral("  %1 [%2] status %3 version %4 installed %5 size %6")
                     .arg(row.name, row.upid)
                     .arg(row.status)
                     .arg(row.version, row.installedVersion)
                     .arg(row.totalBytes);
    return lines.join('\n').toStdString();
}

bool WindowProgram::waitForRow(const QString& model, const QString& name, int status, int ms)
{
    return waitUntil([&] {
        const auto found = row(model, name);
        // A negative status accepts the row in whatever state it is.
        return found && (status < 0 || found->status == status);
    },
        ms);
}

bool WindowProgram::waitForNoRow(const QString& model, const QString& name, int ms)
{
    return waitUntil([&] { return !row(model, name); }, ms);
}

QRect WindowProgram::geometry()
{
    // The program's own windows, found by its process; the largest is the main one.
    QRect found;
    for (const QString& window : windows()) {
        const QRect rect = windowGeometry(window);
        // The comparison is by area and starts from an empty rectangle. If no window is found the
        // result stays invalid, which ready() reads as "not shown yet".
        if (rect.width() * rect.height() > found.width() * found.height())
            found = rect;
    }
    // moveTo() works from this stored position, so it has to be renewed after the window has
    // moved.
    m_geometry = found;
    return found;
}

int WindowProgram::windowCount()
{
    return windows().size();
}

QStringList WindowProgram::windows()
{
    // The answer has one window id per line, and the empty piece after the last newline is skipped
    // so that windowCount() is right.
    QStringList ids = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(m_process.processId())})
                          .split('\n', Qt::SkipEmptyParts);
    for (QString& id : ids)
        id = id.trimmed();
    return ids;
}

QRect WindowProgram::windowGeometry(const QString& id)
{
    static const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
    static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
    const QString answer = run("xdotool", {"getwindowgeometry", id});
    const auto at = position.match(answer);
    const auto extent = size.match(answer);
    // A window can close between the search and this question. Its empty rectangle has no area and
    // so loses against any real window in geometry().
    if (!at.hasMatch() || !extent.hasMatch())
        return {};
    return QRect(at.captured(1).toInt(), at.captured(2).toInt(), extent.captured(1).toInt(), extent.captured(2).toInt());
}

// Takes a point on the screen, unlike click(), whose point counts from the window's corner. With
// --sync the pointer has arrived before the button is pressed.
void WindowProgram::clickOnScreen(const QPoint& at)
{
    run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    run("xdotool", {"click", "1"});
}

QString WindowProgram::focusedWindow()
{
    return run("xdotool", {"getwindowfocus"}).trimmed();
}

void WindowProgram::moveTo(const QPoint& inWindow)
{
    const QPoint at = m_geometry.topLeft() + inWindow;
    run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

void WindowProgram::click(const QPoint& inWindow, int button, int times)
{
    // Renews the stored position, so that the point is right even if the window has moved since
    // the last call.
    geometry();
    moveTo(inWindow);
    run("xdotool", {"click", "--repeat", QString::number(times), QString::number(button)});
}

// The keys go to whichever window has the focus, so a field has to be clicked first.
void WindowProgram::type(const QString& text)
{
    run("xdotool", {"type", "--delay", "20", text});
}

void WindowProgram::key(const QString& keySequence)
{
    run("xdotool", {"key", keySequence});
}

// The sign-in form's fields, centred in the window below the tagline.
QPoint userNameField(const QRect& window) { return QPoint(window.width() / 2, 310); }
// The heights are fixed distances from the window's top, so a change to the form's layout needs
// new numbers here. In a window 1000 wide the point is (500, 360).
QPoint passwordField(const QRect& window) { return QPoint(window.width() / 2, 360); }

// Each field is selected and cleared first, since it may already hold text. An empty argument
// therefore leaves its field empty, and the form is sent all the same.
void WindowProgram::signIn(const QString& user, const QString& password)
{
    click(userNameField(geometry()));
    key("ctrl+a");
    key("BackSpace");
    if (!user.isEmpty())
        type(user);
    click(passwordField(geometry()));
    key("ctrl+a");
    key("BackSpace");
    if (!password.isEmpty())
        type(password);
    key("Return");
}

QImage WindowProgram::screen()
{
    QProcess import;
    import.start("import", {"-window", "root", "png:-"});
    import.waitForFinished(kStepMs);
    // If the picture cannot be taken or read the image stays null, and waitForColour() then just
    // tries again.
    QImage image;
    image.loadFromData(import.readAllStandardOutput(), "PNG");
    return image;
}

QImage WindowProgram::screenshot(const QString& name)
{
    const QImage image = screen();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    image.save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name));
    return image;
}

bool WindowProgram::waitForColour(const QPoint& inWindow, const QColor& colour, int ms)
{
    return waitUntil([&] {
        const QImage image = screen();
        // The picture shows the whole screen, so the point in the window is shifted by the
        // window's corner.
        const QPoint at = geometry().topLeft() + inWindow;
        if (!image.valid(at))
            return false;
        const QColor seen = image.pixelColor(at);
        // Each channel may differ by up to 23, which allows for smoothing and rendering
        // differences: for an expected red of 200, values from 177 to 223 pass.
        return std::abs(seen.red() - colour.red()) < 24 && std::abs(seen.green() - colour.green()) < 24
            && std::abs(seen.blue() - colour.blue()) < 24;
    },
        ms);
}

// Searches the whole log since the start, so a fault is returned again by later calls. The first
// group of messages counts at any level; other lines need the level W, C or F as well as a sign of
// QML. A line ending its bracket with " W]" and naming "qrc:" is thus a fault, while the same text
// at level D is not.
QStringList WindowProgram::faults()
{
    static const QRegularExpression always(QStringLiteral("Cannot queue arguments|TypeError|ReferenceError"));
    static const QRegularExpression warning(QStringLiteral("^\\[[^\\]]* [WCF]\\] "));
    static const QRegularExpression qml(QStringLiteral("qrc:|file:|Binding loop|Unable to assign|QML"));
    QStringList found;
    for (const QString& line : log().split('\n'))
        if (line.contains(always) || (line.contains(warning) && line.contains(qml)))
            found << line;
    return found;
}

} // namespace zel::cloud::client::test
