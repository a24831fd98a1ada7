// Content libraries: the folder check, the registration and the library dialog, with real folders
// and descriptor files.
#include "FakeEngineBridge.h"

#include "ContentDeploymentOrchestrator.h"
#include "ContentInstallationViewModel.h"
#include "ContentInstallationViewModelConnector.h"
#include "RealContentInstallation.h"
#include "LogModel.h"

#include "oslayer/HostPath.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zel::cloud::client::test {
namespace {

// Strings is the library under test, Choir is the other product whose descriptors must be
// rejected, and Nameless has no display name.
const UPID kStrings = UPID::fromString("11111111-2222-3333-4444-555555555555");
const UPID kChoir = UPID::fromString("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const UPID kNameless = UPID::fromString("01234567-89ab-cdef-0123-456789abcdef");

// Takes the orchestrator's place in the dialog test: it keeps the requests and installs nothing,
// so the test sees exactly what the dialog passed on.
class RecordingOrchestrator : public ContentDeploymentOrchestrator {
public:
    void installLibraryByUpid(const UPID& upid, const QString& path) override { requests.append({upid, path}); }
    QList<QPair<UPID, QString>> requests;
};

// Uses the real installation on temporary folders. Tests reach the engine's answers through the
// fake and the user messages through the log model.
class ContentLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both types travel as signal arguments, and the spies can only store registered types.
        qRegisterMetaType<InstallableArtifact>("InstallableArtifact");
        qRegisterMetaType<Error>("Error");
        engine.setProduct(kStrings, {"Strings", "Grand Strings", 4, {}});
        engine.setProduct(kChoir, {"Choir", "Choir", 4, {}});
        // With an empty display name the fake answers getDisplayName() with an error, though the
        // product itself is known.
        engine.setProduct(kNameless, {"Nameless", "", 4, {}});
    }

    // A folder below the root with descriptor files, each holding the UPID of its product.
    QString library(const QString& relative, const QList<QPair<QString, UPID>>& descriptors = {})
    {
        // Calling this again with the same name and no descriptors returns the same path and
        // leaves its files alone. The dialog test relies on that to name a folder it has already
        // filled.
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        for (const auto& d : descriptors) {
            const QString file = QDir(path).filePath(d.first);
            // A descriptor name may contain a subfolder, such as sub/lib.zpl, which has to exist
            // before the file can be opened.
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray::fromStdString(d.second.toString()));
        }
        return path;
    }
    // Returns 0 for this product's library, 1 when only descriptors of other products turn up and
    // 2 when there is no usable descriptor. The descriptor path that was found is dropped here;
    // the registration test checks it instead.
    std::int32_t validate(const UPID& upid, const QString& path)
    {
        std::wstring descriptor;
        return installation.validateLibraryPath(upid, path.toStdWString(), descriptor);
    }

    QTemporaryDir root;
    FakeEngineBridge engine;
    LogModel log;
    RealContentInstallation installation{engine, log};
};

// Covers both ways to name a library, by its folder and by the descriptor file, and the difference
// between a wrong library and none.
TEST_F(ContentLibraries, FolderCheck)
{
    struct Case {
        const char* what;
        QString folder;
        QList<QPair<QString, UPID>> descriptors;
        QString given; // relative to the folder; empty: the folder itself
        std::int32_t result;
    };
    // In the first row two descriptors belong to Choir and the third to Strings: the result is 0,
    // so a foreign descriptor must not end the search. Subfolders are not searched, which makes
    // the deeper descriptor a 2. The extension decides before the content does: lib.ZPL and
    // lib.txt hold the right UPID and still give 2.
    const Case cases[] = {
        {"the product's .zpl after descriptors of other products", "a",
            {{"A.zelcnt", kChoir}, {"B.qwz", kChoir}, {"C.zpl", kStrings}}, {}, 0},
        {"each extension is recognised: .zelcnt", "b", {{"lib.zelcnt", kStrings}}, {}, 0},
        {"each extension is recognised: .qwz", "c", {{"lib.qwz", kStrings}}, {}, 0},
        {"only another product's descriptor", "d", {{"lib.zpl", kChoir}}, {}, 1},
        {"the descriptor one level deeper", "e", {{"sub/lib.zpl", kStrings}}, {}, 2},
        {"the descriptor file itself", "f", {{"lib.zpl", kStrings}}, "lib.zpl", 0},
        {"another product's descriptor file itself", "g", {{"lib.zpl", kChoir}}, "lib.zpl", 1},
        {"an extension in capitals", "h", {{"lib.ZPL", kStrings}}, {}, 2},
        {"an empty folder", "i", {}, {}, 2},
        {"a folder that does not exist", "j", {}, "missing", 2},
        {"a file that is no descriptor", "k", {{"lib.txt", kStrings}}, "lib.txt", 2},
        {"a descriptor that names no product", "l", {{"lib.zpl", UPID()}}, {}, 1},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the check below is shared by all of them.
        SCOPED_TRACE(c.what);
        const QString folder = library(c.folder, c.descriptors);
        // An empty third column passes the folder; otherwise the entry is appended, which for
        // "missing" gives a path that does not exist.
        EXPECT_EQ(validate(kStrings, c.given.isEmpty() ? folder : QDir(folder).filePath(c.given)), c.result);
    }
}

TEST_F(ContentLibraries, AnEngineThatCannotAnswer)
{
    const QString folder = library("lib", {{"lib.zpl", kStrings}});
    // The descriptor is correct, so the results below come from the engine's error alone.
    engine.setLocationCheckFails(true);
    // The two ways differ, and so does the advice to the user: 1 leads to the question about the
    // wrong library, 2 to the request to browse again.
    EXPECT_EQ(validate(kStrings, folder), 1) << "inside the walk: counted as another product";
    EXPECT_EQ(validate(kStrings, QDir(folder).filePath("lib.zpl")), 2) << "a descriptor given directly";
}

// Follows an installation to each of its ends and checks the log, the registration and the signals
// together, so that they cannot contradict each other.
TEST_F(ContentLibraries, Installation)
{
    // The two flags separate the stages. Not registered means the installation stopped at its own
    // checks; registered without success means the engine refused.
    struct Case {
        const char* what;
        UPID upid;
        QList<QPair<QString, UPID>> descriptors;
        eError addResult;
        QString logged; // empty: nothing logged
        bool registered; // addProduct was asked
        bool succeeded;
    };
    // Rows two to four stop before the engine is asked, so their add result plays no part. The
    // last two differ only in the code: one code has its own text, while 20 falls back to the
    // general text with the number in it.
    const Case cases[] = {
        {"registered", kStrings, {{"lib.zpl", kStrings}}, ZEL::PA::ERROR_NO_ERROR, {}, true, true},
        {"no library", kStrings, {}, ZEL::PA::ERROR_NO_ERROR, "Directory does not contain a valid library.", false, false},
        {"another product's library", kStrings, {{"lib.zpl", kChoir}}, ZEL::PA::ERROR_NO_ERROR,
            "The selected library could not be installed", false, false},
        {"no display name", kNameless, {{"lib.zpl", kNameless}}, ZEL::PA::ERROR_NO_ERROR,
            "The selected library could not be installed", false, false},
        {"refused with code 12", kStrings, {{"lib.zpl", kStrings}}, ZEL::PA::ERROR_INVALID_ARGUMENT,
            "Grand Strings could not be installed, did you select the wrong library?", true, false},
        {"refused with code 20", kStrings, {{"lib.zpl", kStrings}}, static_cast<eError>(20),
            "Grand Strings could not be installed (Error 20)", true, false},
    };
    // Gives each row its own folder: 0, 1, 2 and so on. In a shared folder the valid descriptor of
    // the first row would make the row without a library succeed.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each row, because the fake keeps the code of the row before.
        engine.setAddProductResult(c.addResult);
        const QString folder = library(QString::number(run++), c.descriptors);
        // The engine lives for the whole test and its list only grows, so a row is judged by the
        // difference.
        const std::size_t addedBefore = engine.addedProducts().size();
        // The spies are created anew in each round and start from zero. They must be connected
        // before install(), which does its work before it returns.
        QSignalSpy logged(&log, &LogModel::logged);
        QSignalSpy enqueued(&installation, &ContentInstallation::enqueued);
        QSignalSpy started(&installation, &ContentInstallation::started);
        QSignalSpy succeeded(&installation, &ContentInstallation::succeeded);
        QSignalSpy failed(&installation, &ContentInstallation::failed);
        installation.install(c.upid, 4711, folder);

        if (c.logged.isEmpty()) {
            EXPECT_EQ(logged.count(), 0);
        } else {
            // Exactly one message: a refused registration must not be logged once by the check and
            // again by the failure.
            ASSERT_EQ(logged.count(), 1);
            const auto message = logged.at(0).at(0).value<LogMessage>();
            EXPECT_EQ(message.severity, ErrorWarningViewModel::Error);
            EXPECT_EQ(message.title, "Installation failed");
            EXPECT_EQ(message.description, c.logged);
            EXPECT_EQ(message.descriptionTextFormat, Qt::RichText);
        }
        EXPECT_EQ(engine.addedProducts().size() - addedBefore, c.registered ? 1u : 0u);
        // The signals follow the registration, not the request. A folder that fails the check is
        // only logged and never counts as queued, started or failed.
        EXPECT_EQ(enqueued.count(), c.registered ? 1 : 0);
        EXPECT_EQ(started.count(), c.registered ? 1 : 0);
        EXPECT_EQ(succeeded.count(), c.succeeded ? 1 : 0);
        // A registered row ends in exactly one of succeeded and failed.
        EXPECT_EQ(failed.count(), c.registered && !c.succeeded ? 1 : 0);
        if (failed.count() == 1) {
            // The arguments of failed are the artifact, the error and a flag, at positions 0, 1
            // and 2.
            const auto error = failed.at(0).at(1).value<Error>();
            EXPECT_EQ(error.text, "Installation failed");
            // The short text is the same for each failure; the reason, such as "(Error 20)", is
            // found only in the log text.
            EXPECT_EQ(error.logText, c.logged);
            EXPECT_TRUE(error.details.isEmpty());
            EXPECT_FALSE(failed.at(0).at(2).toBool());
        }
    }
}

// The artifact carries the folder the user chose, while the engine is given the descriptor inside
// it. Mixing up the two would still look right in the signal counts.
TEST_F(ContentLibraries, TheArtifactAndTheRegisteredDescriptor)
{
    const QString folder = library("lib", {{"Strings.zpl", kStrings}});
    QSignalSpy enqueued(&installation, &ContentInstallation::enqueued);
    installation.install(kStrings, 4711, folder);
    ASSERT_EQ(enqueued.count(), 1);
    const auto artifact = enqueued.at(0).at(0).value<InstallableArtifact>();
    EXPECT_EQ(artifact.upid, kStrings);
    EXPECT_EQ(artifact.name, "Grand Strings");
    EXPECT_EQ(artifact.type, 4);
    // The library is announced without a version or a size, so receivers have to cope with a null
    // version and 0 bytes.
    EXPECT_TRUE(artifact.version.isNull());
    EXPECT_EQ(artifact.size, 0u);
    EXPECT_TRUE(artifact.isLocal);
    EXPECT_EQ(artifact.installerPath, folder);
    const auto added = engine.addedProducts();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].first, ZEL::PA::SNPID(4711));
    // The engine gets the path in its own form, not the host's. The fake's location check makes
    // the opposite conversion before it opens the file.
    EXPECT_EQ(added[0].second, os::fromHostPath(QDir(folder).filePath("Strings.zpl").toStdString()));
}

// Drives the dialog's view model with real folders. The steps depend on each other, because the
// number of error signals counts changes of the text and not calls.
TEST_F(ContentLibraries, LibraryDialog)
{
    RecordingOrchestrator orchestrator;
    ContentInstallationViewModel viewModel;
    ContentInstallationViewModelConnector connector(installation, orchestrator, viewModel);
    const QString strings = QString::fromStdString(kStrings.toString());
    // Expected changes: wrong library is the first and browse again the second. The bad identifier
    // repeats that text and adds none, and the valid folder clears it as the third.
    QSignalSpy errors(&viewModel, &ContentInstallationViewModel::errorChanged);

    viewModel.validatePathForUpid(strings, QUrl::fromLocalFile(library("other", {{"lib.zpl", kChoir}})));
    EXPECT_EQ(viewModel.error(), "Library path is not valid. Did you select the wrong library?");
    viewModel.validatePathForUpid(strings, QUrl::fromLocalFile(library("none")));
    EXPECT_EQ(viewModel.error(), "Library path is not valid. Please browse again.");
    // The folder is valid here and the identifier is not, so the identifier alone is enough for an
    // error.
    viewModel.validatePathForUpid("no identifier", QUrl::fromLocalFile(library("good", {{"lib.zpl", kStrings}})));
    EXPECT_EQ(viewModel.error(), "Library path is not valid. Please browse again.");
    // Uses the folder filled two lines above; without descriptors the helper only returns its
    // path.
    viewModel.validatePathForUpid(strings, QUrl::fromLocalFile(library("good")));
    EXPECT_EQ(viewModel.error(), "");
    EXPECT_EQ(errors.count(), 3) << "the second 'browse again' changed nothing";
    viewModel.validatePathForUpid(strings, QUrl::fromLocalFile(library("good")));
    EXPECT_EQ(errors.count(), 3) << "a valid folder emits only when the text was not empty";

    // Text that is no UPID must be dropped before it reaches the orchestrator.
    viewModel.addLibraryByUpid("no identifier", QUrl::fromLocalFile(library("good")));
    EXPECT_TRUE(orchestrator.requests.isEmpty());
    viewModel.addLibraryByUpid(strings, QUrl::fromLocalFile(library("good")));
    // The entry is indexed below, so an empty list has to stop the test here.
    ASSERT_EQ(orchestrator.requests.size(), 1);
    EXPECT_EQ(orchestrator.requests[0].first, kStrings);
    // The orchestrator expects a plain local path, so the dialog has to convert the URL it was
    // given.
    EXPECT_EQ(orchestrator.requests[0].second, library("good"));

    QSignalSpy names(&viewModel, &ContentInstallationViewModel::productNameChanged);
    viewModel.setProductName("Grand Strings");
    viewModel.setProductName("Grand Strings");
    // Setting the same name again must not emit, as with the error text.
    EXPECT_EQ(names.count(), 1);
}

} // namespace
} // namespace zel::cloud::client::test
