// The status texts the views show: the latest message, the start-up error and the About texts.
#include "ApplicationLocationCheck.h"
#include "HelperToolInstallCheck.h"
#include "views/AboutViewModel.h"
#include "ErrorWarningViewModel.h"
#include "views/ErrorWarningViewModelConnector.h"
#include "LogModel.h"
#include "views/StartupErrorViewModel.h"
#include "views/StartupErrorViewModelConnector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

using namespace zel::cloud::client;

namespace {

class StatusViewModels : public ::testing::Test {
protected:
    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
};

class FixedLocationCheck : public ApplicationLocationCheck {
public:
    explicit FixedLocationCheck(int status)
        : m_status(status) {}
    int status() const override { return m_status; }

private:
    int m_status;
};

class SettableHelperToolCheck : public HelperToolInstallCheck {
public:
    HelperToolInstallStatus helperToolInstallStatus() const override { return m_status; }
    void retryInstall() override {}
    void setStatus(int status)
    {
        m_status = static_cast<HelperToolInstallStatus>(status);
        emit helperToolInstallStatusChanged(m_status);
    }

private:
    HelperToolInstallStatus m_status = static_cast<HelperToolInstallStatus>(2);
};

QString writeTeamFile(const QString& content)
{
    const QString path = QDir::home().filePath(QStringLiteral("team.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content.toUtf8());
    return path;
}

} // namespace

TEST_F(StatusViewModels, MessagesOfTheWorkerReachTheViewModelEachTime)
{
    ErrorWarningViewModel viewModel;
    LogModel logModel;
    QThread worker;
    logModel.moveToThread(&worker);
    worker.start();
    ErrorWarningViewModelConnector connector(viewModel, logModel);
    QSignalSpy updated(&viewModel, &ErrorWarningViewModel::modelUpdated);

    LogMessage message;
    message.severity = ErrorWarningViewModel::Warning;
    message.title = QStringLiteral("Disk almost full");
    message.description = QStringLiteral("<b>1 GB</b> left");
    message.descriptionTextFormat = Qt::RichText;
    QThread* guiThread = QThread::currentThread();
    QThread* deliveredOn = nullptr;
    QObject::connect(
        &viewModel, &ErrorWarningViewModel::modelUpdated, &viewModel,
        [&] { deliveredOn = QThread::currentThread(); }, Qt::DirectConnection);
    for (int i = 0; i < 2; ++i)
        QMetaObject::invokeMethod(&logModel, "log", Qt::QueuedConnection, Q_ARG(zel::cloud::client::LogMessage, message));
    ASSERT_TRUE(updated.wait(5000));
    ASSERT_TRUE(updated.count() == 2 || updated.wait(5000));
    EXPECT_EQ(deliveredOn, guiThread);
    EXPECT_EQ(viewModel.severity(), ErrorWarningViewModel::Warning);
    EXPECT_EQ(viewModel.title(), "Disk almost full");
    EXPECT_EQ(viewModel.description(), "<b>1 GB</b> left");
    EXPECT_EQ(viewModel.descriptionTextFormat(), Qt::RichText);

    // A message without severity is kept like any other.
    QMetaObject::invokeMethod(&logModel, "log", Qt::QueuedConnection, Q_ARG(zel::cloud::client::LogMessage, LogMessage{}));
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(viewModel.severity(), ErrorWarningViewModel::None);
    EXPECT_EQ(viewModel.title(), "");
    worker.quit();
    worker.wait();
}

TEST_F(StatusViewModels, SetErrorEmitsOnlyWhatChangedInTypeTitleMessageOrder)
{
    using E = StartupErrorViewModel;
    struct Case {
        const char* what;
        E::ErrorType type;
        const char* title;
        const char* message;
        QStringList expected;
    };
    const Case cases[] = {
        {"all three", E::HelperToolErrorType, "T", "M", {"type", "title", "message"}},
        {"the same values", E::HelperToolErrorType, "T", "M", {}},
        {"the title alone", E::HelperToolErrorType, "T2", "M", {"title"}},
        {"type and message", E::AppLocationErrorType, "T2", "M2", {"type", "message"}},
        {"back to none", E::NoneErrorType, "", "", {"type", "title", "message"}},
    };
    E viewModel;
    QStringList heard;
    QObject::connect(&viewModel, &E::errorTypeChanged, [&](E::ErrorType) { heard << "type"; });
    QObject::connect(&viewModel, &E::titleChanged, [&](const QString&) { heard << "title"; });
    QObject::connect(&viewModel, &E::messageChanged, [&](const QString&) { heard << "message"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        viewModel.setError(c.type, c.title, c.message);
        EXPECT_EQ(heard, c.expected);
        EXPECT_EQ(viewModel.errorType(), c.type);
        EXPECT_EQ(viewModel.title(), c.title);
        EXPECT_EQ(viewModel.message(), c.message);
    }
}

TEST_F(StatusViewModels, TheConnectorTurnsTheChecksIntoTheStartupError)
{
    using E = StartupErrorViewModel;
    struct Case {
        int location;
        int helperTool;
        E::ErrorType type;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {1, 0, E::AppLocationErrorType, "An error occured",
            "You cannot start Orvane from the mounted disk. Please drag and drop Orvane.app to your 'Applications' "
            "folder and then start it from there."},
        {2, 0, E::HelperToolErrorType, "Permission required",
            "Orvane requires your permission to run. Please enter your password. "},
        {2, 1, E::HelperToolErrorType, "Permission denied",
            "Orvane requires your permission to run. Please click Retry and enter your password. "},
        {2, 2, E::NoneErrorType, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.location << "/" << c.helperTool);
        FixedLocationCheck location(c.location);
        SettableHelperToolCheck helperTool;
        helperTool.setStatus(c.helperTool);
        E viewModel;
        StartupErrorViewModelConnector connector(viewModel, location, helperTool);
        EXPECT_EQ(viewModel.errorType(), c.type);
        EXPECT_EQ(viewModel.title(), c.title);
        EXPECT_EQ(viewModel.message(), c.message);
    }

    // A later change of the helper tool's status is followed.
    FixedLocationCheck location(2);
    SettableHelperToolCheck helperTool;
    E viewModel;
    StartupErrorViewModelConnector connector(viewModel, location, helperTool);
    EXPECT_EQ(viewModel.errorType(), E::NoneErrorType);
    helperTool.setStatus(1);
    EXPECT_EQ(viewModel.errorType(), E::HelperToolErrorType);
    EXPECT_EQ(viewModel.title(), "Permission denied");
    helperTool.setStatus(2);
    EXPECT_EQ(viewModel.errorType(), E::NoneErrorType);
    EXPECT_EQ(viewModel.title(), "");
}

TEST_F(StatusViewModels, RetryRequestReachesItsSignal)
{
    StartupErrorViewModel viewModel;
    QSignalSpy retry(&viewModel, &StartupErrorViewModel::retryInstallHelperTool);
    viewModel.requestRetryInstallHelperTool();
    EXPECT_EQ(retry.count(), 1);
}

TEST_F(StatusViewModels, FillShufflesTheWholeTeamEachTime)
{
    const QStringList ten = {"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ivy", "Jo"};
    const QString file = writeTeamFile(ten.join(", ") + "\n");
    std::set<QString> orders;
    for (int i = 0; i < 20; ++i) {
        AboutViewModel about;
        about.fill(file);
        QStringList names = about.team().split(", ");
        orders.insert(about.team());
        names.sort();
        QStringList sorted = ten;
        sorted.sort();
        ASSERT_EQ(names, sorted) << about.team().toStdString();
    }
    // Twenty fills of ten names in one order would happen once in 10!^19.
    EXPECT_GT(orders.size(), 1u);
}

TEST_F(StatusViewModels, FillSetsEveryTextAndCopesWithABadTeamFile)
{
    struct Case {
        const char* what;
        const char* content; // nullptr: no file
        const char* team;
    };
    const Case cases[] = {
        {"no file", nullptr, ""},
        {"empty parts and a trailing break", "Ada, , Bo\n", "Ada, Bo"},
        {"a part of blanks", "Ada,  , Bo", "Ada, Bo"},
        {"only a line break", "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = c.content ? writeTeamFile(QString::fromUtf8(c.content))
                                       : QDir::home().filePath(QStringLiteral("missing.txt"));
        AboutViewModel about;
        about.fill(file);
        QStringList names = about.team().split(", ", Qt::SkipEmptyParts);
        names.sort();
        EXPECT_EQ(names.join(", "), c.team);
        EXPECT_EQ(about.version(), "1.9.1 (R103)");
        EXPECT_FALSE(about.copyright().isEmpty());
        EXPECT_EQ(about.ariaLicenseFile(), QCoreApplication::applicationDirPath() + "/aria2c-license.txt");
    }
}

TEST_F(StatusViewModels, TheBundledTeamFileHasNames)
{
    AboutViewModel about;
    about.fill();
    EXPECT_GE(about.team().split(", ").size(), 2);
}
