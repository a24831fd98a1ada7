/*
 * Checks what the client's two registration calls leave behind. The first test looks type names up
 * in Qt's process-wide meta-type registry, where a queued connection finds how to copy its
 * arguments. The second runs small pieces of QML against an engine and reads the results back as
 * properties. Each test makes the registration call it depends on itself, so either can run alone.
 */
#include "startup/TypeRegistrations.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

using namespace zel::cloud::client;

TEST(TypeRegistrations, EveryNameQueuedSignalsUseIsKnown)
{
    registerMetaTypes();
    const char* names[] = {"VelmoApi::DownloadResult", "VelmoApi::Result", "LogInViewModel::AuthenticationState",
        "AccountCreationViewModel::State", "AccountCreationData", "InstalledProductsScan::Status", "ProductsList",
        "ProductDownloadList", "ProductDownload::eType", "ProductDownload::eState", "InstalledProductsList",
        "InstalledProductsScanViewModel*", "ErrorWarningViewModel::Severity", "PALDownloadCheck::Status",
        "InstallerManagerSignals::InstallStatus", "commons::DownloadID", "QVector<commons::DownloadID>",
        "commons::UPID", "std::vector<commons::UPID>", "QVector<std::string>",
        "sdk::ProductDownloadMetadataRequest::Type", "OwnedProductsCheck::Status", "QVector<commons::UPID>",
        "ProductDownloadInfo", "QVector<ProductDownloadInfo>", "uint64_t", "std::uint16_t", "SelfUpdateCheck::Status", "SelfUpdateDownload::Status", "SelfUpdateInstallation::Status",
        "LogMessage", "sdk::ProductDownloadMetadata", "QVector< sdk::ProductDownloadMetadata >", "MediaDescriptorInfo",
        "std::vector< zel::cloud::sdk::OwnedProduct >", "std::string", "ZEL::PA::SNPID",
        "std::vector< sdk::ProductResource >", "QVector< ProductResource >", "ProductResource", "QVector< int >",
        "HelperToolInstallStatus", "StartupErrorViewModel::ErrorType", "ProductDownload",
        "QVector< DownloadListModel::Download >", "std::map< commons::UPID, std::vector< sdk::ProductResource > >",
        "ProductInfoDownload::DownloadStatus", "Error", "DownloadListModel::eStatus", "int64_t", "InstallableArtifact",
        "ProductInstallation", "ListViewStyle", "commons::VersionNumber", "VelmoApi::FeatureToggles",
        "LogInModel::AuthenticationState", "ProductBatchRelocationViewModel::State", "BatchRelocationState",
        "zel::cloud::client::Error", "zel::cloud::client::InstallableArtifact",
        "zel::cloud::client::ProductInstallation", "zel::commons::UPID"};
    // The registry is searched by string, so a spelling such as "QVector< int >" is first
    // normalized to "QVector<int>". EXPECT lets the loop go on after a miss, so one run reports
    // every unknown name.
    for (const char* name : names)
        EXPECT_NE(QMetaType::type(QMetaObject::normalizedType(name)), int(QMetaType::UnknownType)) << name;
    // One type behind both spellings, so a value queued under one arrives under the other.
    const std::pair<const char*, const char*> aliases[] = {{"zel::commons::UPID", "commons::UPID"},
        {"zel::commons::DownloadID", "commons::DownloadID"},
        {"QVector<zel::commons::DownloadID>", "QVector<commons::DownloadID>"},
        {"zel::cloud::client::ProductsList", "ProductsList"},
        {"zel::cloud::client::HelperToolInstallStatus", "HelperToolInstallStatus"}};
    for (const auto& [full, alias] : aliases) {
        // Two unknown names would both give UnknownType and pass the comparison below, so the full
        // name has to be known first.
        EXPECT_NE(QMetaType::type(full), int(QMetaType::UnknownType)) << full;
        EXPECT_EQ(QMetaType::type(full), QMetaType::type(alias)) << full;
    }
}

TEST(TypeRegistrations, QmlMayReadTheEnumerationsButNotCreateTheirClasses)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these locals
    // are declared before it. The application in turn has to exist before a QQmlEngine is made.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent reads(&engine);
    // An enumeration name that can't be resolved at run time would leave its int property at 0,
    // which none of the expected values equals.
    reads.setData("import QtQml 2.0\nimport com.velmora.client.Types 1.0\nimport VelmoClientTypes 1.0\n"
                  "QtObject { property int a: ListViewStyle.List; property int b: ErrorWarningViewModel.Critical;"
                  " property int c: DownloadListModel.MediaDeploymentSource }",
        QUrl());
    std::unique_ptr<QObject> object(reads.create());
    ASSERT_TRUE(object) << reads.errorString().toStdString();
    EXPECT_EQ(object->property("a").toInt(), 1);
    EXPECT_EQ(object->property("b").toInt(), 4);
    EXPECT_EQ(object->property("c").toInt(), 1);

    QQmlComponent creates(&engine);
    // setData() compiles the text straight away, so the refusal shows in isError() without a call
    // to create().
    creates.setData("import QtQml 2.0\nimport com.velmora.client.Types 1.0\nListViewStyle {}", QUrl());
    EXPECT_TRUE(creates.isError());
    EXPECT_TRUE(creates.errorString().contains("PreferencesViewModel: Only there for the ListViewStyle enum"))
        << creates.errorString().toStdString();
}
