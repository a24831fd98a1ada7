// Relocation of single products and of all broken libraries, with real folders.
#include "FakeEngineBridge.h"

#include "InstalledProductsModel.h"
#include "ProductBatchRelocationConnector.h"
#include "ProductBatchRelocationViewModel.h"
#include "ProductRelocationConnector.h"
#include "ProductRelocationModelConnector.h"
#include "ProductRelocationViewModel.h"
#include "RealProductRelocationModel.h"
#include "startup/FileFunctions.h"
#include "LogModel.h"
#include "oslayer/HostPath.h"

#include "InstalledProductsScan.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zel::cloud::client::test {
namespace {

const UPID kBass = UPID::fromString("11111111-2222-3333-4444-555555555555");
const UPID kKeys = UPID::fromString("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const UPID kDrums = UPID::fromString("01234567-89ab-cdef-0123-456789abcdef");
// No test hands this one to the engine, so looking it up fails.
const UPID kUnknown = UPID::fromString("ffffffff-ffff-ffff-ffff-ffffffffffff");

// googletest builds a new fixture for each test, so folders, engine records and the model's
// product list start afresh. The rows of a table inside one test do share them.
class Relocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSignalSpy can only record arguments whose types the meta-type system knows, and the
        // tests read them back with value<T>(). The registration therefore has to come before the
        // first spy is made.
        qRegisterMetaType<Error>("Error");
        qRegisterMetaType<commons::UPID>("zel::commons::UPID");
        qRegisterMetaType<BatchRelocationState>("BatchRelocationState");
        FakeEngineBridge::Product bass;
        bass.name = "Bass Studio";
        // The keys are the engine's target numbers: 1 is the install folder, 2 the VST folder and
        // 4 the VST64 folder. The same numbers come back in foldersSet(), where 0 stands for the
        // content folder.
        bass.binaries = {{1, "BassStudio.exe"}, {2, "BassStudio.dll"}, {4, "BassStudio x64.dll"}};
        engine.setProduct(kBass, bass);
        FakeEngineBridge::Product keys;
        keys.name = "Keys";
        keys.type = 8; // a plug-in: its install folder has no program
        keys.binaries = {{2, "Keys.dll"}};
        engine.setProduct(kKeys, keys);
        FakeEngineBridge::Product drums;
        drums.name = "Drums";
        engine.setProduct(kDrums, drums);
    }

    // Makes the folder with its parents and puts empty files into it. An existing folder keeps its
    // other files, so a second call without names changes nothing on disk, while naming an
    // existing file again cuts it to zero bytes.
    QUrl folder(const QString& relative, const QStringList& files = {})
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        for (const QString& name : files) {
            QFile file(QDir(path).filePath(name));
            file.open(QIODevice::WriteOnly);
        }
        return QUrl::fromLocalFile(path);
    }
    // The engine is given paths in its own notation, which can differ from the host's. Expected
    // folders go through the same conversion before they are compared.
    std::wstring enginePath(const QString& relative) const
    {
        return QString::fromStdString(os::fromHostPath(root.filePath(relative).toStdString())).toStdWString();
    }

    // The order of these members matters: the model is built on the engine and so must be declared
    // after it. Destruction runs backwards, so the temporary folder is deleted last, once nothing
    // uses it any more.
    QTemporaryDir root;
    FakeEngineBridge engine;
    // The engine is a fake, but folders are listed from the real disk, so the name and file rules
    // are tested against what folder() made.
    RealProductRelocationModel model{engine, [](const QUrl& url) { return listFolder(url); }};
};

TEST_F(Relocation, SingleProduct)
{
    struct Case {
        const char* what;
        UPID upid;
        QString content, install, vst, vst64; // folders made below the root; empty: not given
        QString failure; // empty: succeeds
        // Counts the folders the engine accepted in this row. A relocation stops at its first
        // failure without undoing earlier steps: with a bad VST folder, content and install are
        // already set, which gives 2.
        int foldersSet;
        // Uses the engine's target numbers. Since 0 is the content folder, -1 has to mean that
        // nothing is refused.
        std::int32_t refusedTarget = -1;
    };
    // The content rule asks whether the folder's own name contains the product name: "Bass Studio
    // Library" passes, "Library" does not. In the last row the install folder is valid too, yet
    // the count stays 0, because the refused content folder comes first and ends the run.
    const Case cases[] = {
        {"all four empty: only the name is looked up", kBass, {}, {}, {}, {}, {}, 0},
        {"all four valid", kBass, "lib/Bass Studio Library", "app", "vst", "vst64", {}, 4},
        {"the content folder lacks the name", kBass, "lib/Library", {}, {}, {},
            "Relocation failed. The content location is not valid. ", 0},
        {"the name rule is case-sensitive", kBass, "lib/bass studio", {}, {}, {},
            "Relocation failed. The content location is not valid. ", 0},
        {"an install folder without the program", kBass, {}, "empty", {}, {},
            "Relocation failed. The install location is not valid. ", 0},
        {"a plug-in's install folder only has to exist", kKeys, {}, "empty", {}, {}, {}, 1},
        {"VST fails after content and install were set", kBass, "lib/Bass Studio", "app", "empty", {},
            "Relocation failed. The VST location is not valid. ", 2},
        {"the engine refuses the VST64 folder", kBass, {}, {}, {}, "vst64",
            "Setting the new VST64 location failed. ", 0, 4},
        {"the engine refuses the content folder", kBass, "lib/Bass Studio", "app", {}, {},
            "Setting the new content location failed. ", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.setProduct(kBass, {"Bass Studio", "", 1, {{1, "BassStudio.exe"}, {2, "BassStudio.dll"}, {4, "BassStudio x64.dll"}}});
        // The engine's list keeps growing from row to row, so each row is judged by the
        // difference. After the row that sets four folders, the next one starts from 4.
        const std::size_t before = engine.foldersSet().size();
        if (c.refusedTarget >= 0)
            engine.refuseFolder(c.refusedTarget);
        // An empty string has to become an empty QUrl, which means "not given"; folder("") would
        // name the root itself. The folder called "empty" gets no files, which is what makes the
        // install and VST checks fail on it.
        const auto url = [&](const QString& relative, const QStringList& files) {
            return relative.isEmpty() ? QUrl() : folder(relative, relative == "empty" ? QStringList() : files);
        };
        const QUrl content = url(c.content, {});
        const QUrl install = url(c.install, {"BassStudio.exe"});
        const QUrl vst = url(c.vst, {"BassStudio.dll"});
        const QUrl vst64 = url(c.vst64, {"BassStudio x64.dll"});
        QSignalSpy succeeded(&model, &ProductRelocationModel::succeeded);
        QSignalSpy failed(&model, &ProductRelocationModel::failed);
        // The counts are read straight after this call without running an event loop, so the model
        // has to emit its result before it returns.
        model.relocateProduct(c.upid, content, install, vst, vst64);

        const QString name = c.upid == kKeys ? "Keys" : "Bass Studio";
        if (c.failure.isEmpty()) {
            // The count is asserted before at(0) is read, because an empty spy has no first entry.
            // A failed ASSERT leaves the whole test, so later rows are not run.
            ASSERT_EQ(succeeded.count(), 1);
            EXPECT_EQ(succeeded.at(0).at(0).toString(), name);
            EXPECT_EQ(failed.count(), 0);
        } else {
            ASSERT_EQ(failed.count(), 1);
            const auto error = failed.at(0).at(0).value<Error>();
            EXPECT_EQ(error.text, c.failure);
            EXPECT_EQ(error.logText, c.failure);
            EXPECT_TRUE(error.details.isEmpty());
            EXPECT_EQ(failed.at(0).at(1).toString(), name);
            EXPECT_EQ(succeeded.count(), 0);
        }
        EXPECT_EQ(engine.foldersSet().size() - before, std::size_t(c.foldersSet));
    }
}

TEST_F(Relocation, FoldersGoToTheirTargets)
{
    model.relocateProduct(kBass, folder("Bass Studio"), folder("app", {"BassStudio.exe"}),
        folder("vst", {"BassStudio.dll"}), folder("vst64", {"BassStudio x64.dll"}));
    const auto set = engine.foldersSet();
    ASSERT_EQ(set.size(), 4u);
    // The pairs are in the order in which the model sets the folders, and the loop compares by
    // index, so a changed order fails as well as a wrong target.
    const std::pair<std::int32_t, QString> expected[] = {{0, "Bass Studio"}, {1, "app"}, {2, "vst"}, {4, "vst64"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(set[i].upid, kBass);
        EXPECT_EQ(set[i].target, expected[i].first);
        EXPECT_EQ(set[i].folder, enginePath(expected[i].second));
    }
}

// Every entry below the root with its size and time: what a relocation must leave as it was.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    // Hidden entries are included so that a leftover temporary file would show up too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A copied or rewritten file shows in its size or time, a moved one in its relative path.
        entries << QDir(root).relativeFilePath(info.filePath()) + QStringLiteral(" %1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two listings of the same tree are comparable only after
    // sorting.
    entries.sort();
    return entries;
}

TEST_F(Relocation, FoldersAreOnlyPointedAtNeverMovedOrCopied)
{
    const QUrl content = folder("lib/Bass Studio", {"Samples.dat"});
    // folder() made this file empty; with 12 bytes in it, a truncation would change the recorded
    // size.
    QFile samples(QDir(content.toLocalFile()).filePath("Samples.dat"));
    ASSERT_TRUE(samples.open(QIODevice::WriteOnly));
    samples.write("sample bytes");
    samples.close();
    const QUrl install = folder("app", {"BassStudio.exe"});
    folder("batch/Keys Library", {"Keys.dat"});
    // Taken after the last change the test itself makes. The later folder("batch") finds its
    // folder already there and leaves the tree alone.
    const QStringList before = treeOf(root.path());

    QSignalSpy succeeded(&model, &ProductRelocationModel::succeeded);
    model.relocateProduct(kBass, content, install, {}, {});
    ASSERT_EQ(succeeded.count(), 1);
    InstalledProduct keys;
    keys.upid = kKeys;
    keys.contentDirState = InstalledProduct::Broken;
    // A batch works on the products of the last list the model was given, so the list has to
    // arrive before relocateProducts().
    model.onInstalledProductsChanged({keys});
    QSignalSpy states(&model, &ProductRelocationModel::batchRelocationStateChanged);
    model.relocateProducts(folder("batch"));
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(1).at(0).value<BatchRelocationState>(), Success);
    // Two come from the single relocation, content and install, and one from the batch, which
    // matches "Keys Library" to the product Keys.
    EXPECT_EQ(engine.foldersSet().size(), 3u);
    EXPECT_EQ(treeOf(root.path()), before);
}

// Even without a single folder given the relocation fails, because the product's name has to be
// found. The signal still needs a name to show, hence the fixed substitute.
TEST_F(Relocation, AnUnknownProductFails)
{
    QSignalSpy failed(&model, &ProductRelocationModel::failed);
    model.relocateProduct(kUnknown, {}, {}, {}, {});
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<Error>().text, "Relocation failed. Product not found. ");
    EXPECT_EQ(failed.at(0).at(1).toString(), "Unknown product");
}

TEST_F(Relocation, Batch)
{
    struct Case {
        const char* what;
        QList<UPID> broken;
        QStringList subfolders;
        BatchRelocationState state;
        uint failed, succeeded;
    };
    // In the first row Bass Studio matches "Bass Studio Library", Keys matches "Keys" and Drums
    // finds nothing, so 1 fails and 2 succeed. With nothing to relocate the batch still ends, as a
    // Success with both counts at 0.
    const Case cases[] = {
        {"two found, one without a folder", {kBass, kKeys, kDrums}, {"Bass Studio Library", "Keys", "Other"},
            PartialSuccess, 1, 2},
        {"every product fails", {kBass, kKeys, kUnknown}, {"Other"}, Failure, 3, 0},
        {"no relocatable products", {}, {"Bass Studio"}, Success, 0, 0},
        {"all found", {kBass, kKeys}, {"keys old", "Keys", "Bass Studio"}, Success, 0, 2},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own base folder. In a shared one, the second row would find the "Keys"
        // folder of the first and no longer fail for every product.
        const QString base = QStringLiteral("batch%1").arg(run++);
        for (const QString& sub : c.subfolders)
            folder(base + "/" + sub);
        InstalledProductsList installed;
        for (const UPID& upid : c.broken) {
            InstalledProduct product;
            product.upid = upid;
            product.contentDirState = InstalledProduct::Broken;
            installed.append(product);
        }
        // Added to every row. In the first, Drums is then listed twice, once with broken content
        // and once without, and the expected count stays 3.
        InstalledProduct fine;
        fine.upid = kDrums;
        fine.installDirState = InstalledProduct::Broken; // only broken content folders count
        installed.append(fine);
        QSignalSpy count(&model, &ProductRelocationModel::numberOfRelocatableProductsChanged);
        model.onInstalledProductsChanged(installed);
        // The signal is expected for each new list, even if the number is the same: the first two
        // rows both give 3.
        ASSERT_EQ(count.count(), 1);
        EXPECT_EQ(count.at(0).at(0).toUInt(), uint(c.broken.size()));

        QSignalSpy states(&model, &ProductRelocationModel::batchRelocationStateChanged);
        model.relocateProducts(folder(base));
        // Exactly two signals per batch: InProgress at the start, then one outcome with the
        // counts. There is none for a single product.
        ASSERT_EQ(states.count(), 2);
        EXPECT_EQ(states.at(0).at(0).value<BatchRelocationState>(), InProgress);
        EXPECT_EQ(states.at(1).at(0).value<BatchRelocationState>(), c.state);
        EXPECT_EQ(states.at(1).at(1).toUInt(), c.failed);
        EXPECT_EQ(states.at(1).at(2).toUInt(), c.succeeded);
    }
}

TEST_F(Relocation, BatchTakesTheFirstMatchingFolderAndSetsOnlyContent)
{
    // The expected folder is neither the first one created nor the first by character code, where
    // 'B' (66) precedes 'a' (97). It comes first when names are sorted without regard to case.
    folder("base/Bass Studio B");
    folder("base/a Bass Studio");
    InstalledProduct product;
    product.upid = kBass;
    product.contentDirState = InstalledProduct::Broken;
    model.onInstalledProductsChanged({product});
    model.relocateProducts(folder("base"));
    const auto set = engine.foldersSet();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].target, 0);
    EXPECT_EQ(set[0].folder, enginePath("base/a Bass Studio"));
}

TEST_F(Relocation, BatchWithAMissingBaseStaysInProgress)
{
    ProductBatchRelocationViewModel viewModel;
    ProductBatchRelocationConnector connector(viewModel, model);
    const QUrl missing = QUrl::fromLocalFile(root.filePath("missing"));
    viewModel.batchRelocateProducts(missing);
    EXPECT_EQ(viewModel.state(), ProductBatchRelocationViewModel::InProgress);
    // Checking the path is a separate request that fills only the error text. An accepted folder
    // empties that text again, while the state returns to Idle through reset().
    viewModel.verifyBatchRelocateContentPath(missing);
    EXPECT_EQ(viewModel.error(), "The content base directory is not a valid directory. Does it exists?");
    viewModel.verifyBatchRelocateContentPath(folder("base"));
    EXPECT_EQ(viewModel.error(), "");
    viewModel.reset();
    EXPECT_EQ(viewModel.state(), ProductBatchRelocationViewModel::Idle);
}

TEST_F(Relocation, BatchViewModelShowsTheOutcome)
{
    ProductBatchRelocationViewModel viewModel;
    ProductBatchRelocationConnector connector(viewModel, model);
    struct Case {
        BatchRelocationState state;
        uint failed, succeeded;
        uint shownFailed, shownSucceeded;
    };
    // The view model shows just the counts that fit the outcome: Failure with 3 and 5 shows 3 and
    // 0, Success with 4 and 2 shows 0 and 2. The last row depends on the one before it, since
    // InProgress leaves the 0 and 2 standing.
    const Case cases[] = {
        {PartialSuccess, 1, 2, 1, 2},
        {Failure, 3, 5, 3, 0},
        {Success, 4, 2, 0, 2},
        {InProgress, 9, 9, 0, 2}, // only the state changes
    };
    for (const Case& c : cases) {
        // The signal is emitted by hand, so this covers the connector and view model apart from
        // any real batch.
        emit model.batchRelocationStateChanged(c.state, c.failed, c.succeeded);
        // The two enums are separate types whose values have to agree number by number.
        EXPECT_EQ(int(viewModel.state()), int(c.state));
        EXPECT_EQ(viewModel.numberOfFailedRelocations(), c.shownFailed);
        EXPECT_EQ(viewModel.numberOfSuccessfulRelocations(), c.shownSucceeded);
    }
    emit model.numberOfRelocatableProductsChanged(7);
    EXPECT_EQ(viewModel.numberOfRelocatableProducts(), 7u);
    viewModel.reset();
    EXPECT_EQ(viewModel.numberOfFailedRelocations(), 0u);
    EXPECT_EQ(viewModel.numberOfSuccessfulRelocations(), 0u);
    // reset() clears the results of a run; this number describes the installed products and so
    // outlives it.
    EXPECT_EQ(viewModel.numberOfRelocatableProducts(), 7u);
}

TEST_F(Relocation, ValidationTextsOfTheDialog)
{
    ProductRelocationViewModel viewModel;
    ProductRelocationConnector connector(viewModel, model);
    const QString bass = QString::fromStdString(kBass.toString());
    viewModel.requestLibraryPathValidation(bass, folder("Library"));
    EXPECT_EQ(viewModel.contentError(),
        "The content location is invalid. Does it exist? Does the folder name contain the product name?");
    // The name is right, so only the missing folder can cause the error. This has to run before
    // the next request, whose folder() call creates that very folder.
    viewModel.requestLibraryPathValidation(bass, QUrl::fromLocalFile(root.filePath("Bass Studio")));
    EXPECT_FALSE(viewModel.contentError().isEmpty()) << "a folder that does not exist";
    // The closing slash leaves an empty last path segment; the folder name must be recognised all
    // the same.
    viewModel.requestLibraryPathValidation(bass, folder("Bass Studio/"));
    EXPECT_EQ(viewModel.contentError(), "");
    viewModel.requestInstallPathValidation(bass, folder("empty"));
    EXPECT_EQ(viewModel.installError(),
        "The install location is invalid. Does it exist? Does the folder contain the application?");
    viewModel.requestVstPathValidation(bass, folder("empty"));
    EXPECT_EQ(viewModel.vstError(), "The VST location is invalid. Does it exist? Does the folder contain the VST?");
    viewModel.requestVst64PathValidation(bass, folder("vst64", {"BassStudio x64.dll"}));
    EXPECT_EQ(viewModel.vst64Error(), "");
    // The folder still holds the DLL from the request before, so the identifier alone makes this
    // fail.
    viewModel.requestVst64PathValidation("not a upid", folder("vst64"));
    EXPECT_FALSE(viewModel.vst64Error().isEmpty());

    // By now the install text is set and the content text has already been emptied by the valid
    // folder, so resetErrors() has one of each kind to deal with.
    QSignalSpy cleared(&viewModel, &ProductRelocationViewModel::installErrorChanged);
    QSignalSpy untouched(&viewModel, &ProductRelocationViewModel::contentErrorChanged);
    viewModel.resetErrors();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(untouched.count(), 0) << "an unchanged text emits nothing";
    EXPECT_EQ(viewModel.vstError(), "");
}

TEST_F(Relocation, RequestsFromTheDialog)
{
    ProductRelocationViewModel viewModel;
    ProductRelocationConnector connector(viewModel, model);
    QSignalSpy succeeded(&model, &ProductRelocationModel::succeeded);
    QSignalSpy requested(&viewModel, &ProductRelocationViewModel::relocateProductRequested);
    viewModel.relocateProduct("not a upid", {}, {}, {}, {});
    EXPECT_EQ(requested.count(), 0) << "an identifier that does not parse sends nothing";
    // Four empty folders are a valid request: the model looks up the name and reports success.
    viewModel.relocateProduct(QString::fromStdString(kBass.toString()), {}, {}, {}, {});
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(succeeded.count(), 1);
}

TEST_F(Relocation, ModelConnectorLogsRescansAndFollowsTheInstalledProducts)
{
    LogModel log;
    CountingScan scan;
    InstalledProductsModel installed;
    ProductRelocationModelConnector connector(model, log, scan, installed);
    QSignalSpy logged(&log, &LogModel::logged);
    // The text and the log text differ here on purpose of the check below: the message must carry
    // the first, with its markup unescaped, and be marked as rich text.
    emit model.failed(Error{"Relocation failed. <b>x</b> ", "log", ""}, "Bass");
    ASSERT_EQ(logged.count(), 1);
    const auto message = logged.at(0).at(0).value<LogMessage>();
    EXPECT_EQ(message.severity, ErrorWarningViewModel::Error);
    EXPECT_EQ(message.title, "Relocating failed");
    EXPECT_EQ(message.description, "Relocation failed. <b>x</b> ");
    EXPECT_EQ(message.descriptionTextFormat, Qt::RichText);

    emit model.succeeded("Bass");
    for (BatchRelocationState state : {Idle, InProgress, Success, PartialSuccess, Failure})
        emit model.batchRelocationStateChanged(state, 0, 0);
    // The total over everything emitted so far, one failure, one success and five batch states.
    // Seven signals lead to three scans, so a rescan does not follow each of them.
    EXPECT_EQ(scan.refreshes, 3);

    QSignalSpy count(&model, &ProductRelocationModel::numberOfRelocatableProductsChanged);
    InstalledProduct product;
    product.upid = kBass;
    product.contentDirState = InstalledProduct::Broken;
    // The model is not called directly: the new list has to reach it through the connector.
    installed.setProducts({product});
    ASSERT_EQ(count.count(), 1);
    EXPECT_EQ(count.at(0).at(0).toUInt(), 1u);
}

} // namespace
} // namespace zel::cloud::client::test
