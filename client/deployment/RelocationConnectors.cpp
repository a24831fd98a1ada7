/*
 * Wires the relocation view models to the relocation model, and the model to the log, the product
 * scan and the list of installed products. Relocation requests pass from view model signal to
 * model method, and validation requests are answered at once by writing an error text back, empty
 * when the location is valid. After a relocation that changed something the scan is refreshed, and
 * a changed product list is handed to the model. The constructors make the connections and keep no
 * state of their own.
 */
#include "IdentifierText.h"
#include "InstalledProductsModel.h"
#include "InstalledProductsScan.h"
#include "ProductBatchRelocationConnector.h"
#include "ProductBatchRelocationViewModel.h"
#include "ProductRelocationConnector.h"
#include "ProductRelocationModel.h"
#include "ProductRelocationModelConnector.h"
#include "ProductRelocationViewModel.h"
#include "DeploymentLoggingCategories.h"
#include "LogModel.h"

namespace zel::cloud::client {

namespace {

using Check = bool (ProductRelocationModel::*)(const commons::UPID&, const QUrl&);
using Request = void (ProductRelocationViewModel::*)(const QString&, const QUrl&);
using Setter = void (ProductRelocationViewModel::*)(const QString&);

} // namespace

ProductRelocationConnector::ProductRelocationConnector(ProductRelocationViewModel& viewModel, ProductRelocationModel& model)
{
    connect(&viewModel, &ProductRelocationViewModel::relocateProductRequested, &model,
        &ProductRelocationModel::relocateProduct);

    // One row ties a validation signal to the model's check, the view model's error setter and the
    // message for a failed check. A further kind of location needs just a new row in the table
    // below.
    struct Validation {
        Request request;
        Check check;
        Setter setError;
        // Points at a string literal marked by QT_TR_NOOP, so it stays valid after the table is
        // gone. The translation is looked up when the check fails, not when the connection is
        // made.
        const char* invalid;
    };
    const Validation validations[] = {
        {&ProductRelocationViewModel::libraryPathValidationRequested, &ProductRelocationModel::validateContentLocation,
            &ProductRelocationViewModel::setContentError,
            QT_TR_NOOP("The content location is invalid. Does it exist? Does the folder name contain the product name?")},
        {&ProductRelocationViewModel::installPathValidationRequested, &ProductRelocationModel::validateInstallLocation,
            &ProductRelocationViewModel::setInstallError,
            QT_TR_NOOP("The install location is invalid. Does it exist? Does the folder contain the application?")},
        {&ProductRelocationViewModel::vstPathValidationRequested, &ProductRelocationModel::validateVstLocation,
            &ProductRelocationViewModel::setVstError,
            QT_TR_NOOP("The VST location is invalid. Does it exist? Does the folder contain the VST?")},
        {&ProductRelocationViewModel::vst64PathValidationRequested, &ProductRelocationModel::validateVst64Location,
            &ProductRelocationViewModel::setVst64Error,
            QT_TR_NOOP("The VST64 location is invalid. Does it exist? Does the folder contain the 64bit VST?")},
    };
    for (const Validation& v : validations) {
        // Plain pointers are captured, so the model must outlive these connections. The row v is
        // captured by copy because the table is local to the constructor.
        ProductRelocationViewModel* vm = &viewModel;
        ProductRelocationModel* m = &model;
        // Runs on the view model's thread: the checks read only the file system and the engine.
        connect(vm, v.request, this, [vm, m, v](const QString& upidText, const QUrl& path) {
            // An identifier that can't be read counts as an invalid location: the && stops before
            // the check, and the user sees the same message as for a bad folder.
            const auto upid = upidFromText(upidText, logRelocation());
            const bool valid = upid && (m->*v.check)(*upid, path);
            (vm->*v.setError)(valid ? QString() : tr(v.invalid));
        });
    }
}

ProductBatchRelocationConnector::ProductBatchRelocationConnector(
    ProductBatchRelocationViewModel& viewModel, ProductRelocationModel& model)
{
    ProductBatchRelocationViewModel* vm = &viewModel;
    ProductRelocationModel* m = &model;
    connect(vm, &ProductBatchRelocationViewModel::verifyBatchRelocateContentPathRequested, this, [vm, m](const QUrl& path) {
        vm->setError(m->validateBatchBase(path)
                ? QString()
                : tr("The content base directory is not a valid directory. Does it exists?"));
    });
    connect(m, &ProductRelocationModel::numberOfRelocatableProductsChanged, vm,
        &ProductBatchRelocationViewModel::setNumberOfRelocatableProducts);
    connect(vm, &ProductBatchRelocationViewModel::batchRelocateProductRequested, m,
        &ProductRelocationModel::relocateProducts);
    // Delivered on the view model's thread: the context object is the view model.
    connect(m, &ProductRelocationModel::batchRelocationStateChanged, vm,
        [vm](BatchRelocationState state, uint failedCount, uint successfulCount) {
            // Counts that can't apply are set to 0 so that none remains from an earlier batch.
            // With 3 successes and 2 failures, PartialSuccess shows 3 and 2; a later Success with
            // 5 shows 5 and 0.
            switch (state) {
            case Success:
                vm->setNumberOfSuccessfulRelocations(successfulCount);
                vm->setNumberOfFailedRelocations(0);
                break;
            case PartialSuccess:
                vm->setNumberOfSuccessfulRelocations(successfulCount);
                vm->setNumberOfFailedRelocations(failedCount);
                break;
            case Failure:
                vm->setNumberOfSuccessfulRelocations(0);
                vm->setNumberOfFailedRelocations(failedCount);
                break;
            // Other states carry no result, so the counts stay as they are and just the state is
            // passed on.
            default:
                break;
            }
            // Set after the counts, so whoever reacts to the state change reads the numbers that
            // belong to it. The cast needs both enumerations to keep the same numeric values.
            vm->setState(static_cast<ProductBatchRelocationViewModel::State>(state));
        });
}

ProductRelocationModelConnector::ProductRelocationModelConnector(ProductRelocationModel& model, LogModel& logModel,
    InstalledProductsScan& scan, InstalledProductsModel& installedProducts)
{
    LogModel* log = &logModel;
    connect(&model, &ProductRelocationModel::failed, this, [log](const Error& error, const QString&) {
        log->log(LogMessage{ErrorWarningViewModel::Error, QStringLiteral("Relocating failed"), error.text, Qt::RichText});
    });
    connect(&model, &ProductRelocationModel::succeeded, &scan, [&scan] { scan.refresh(); });
    connect(&model, &ProductRelocationModel::batchRelocationStateChanged, &scan, [&scan](BatchRelocationState state) {
        // A partial success has changed some products too, so it needs a new scan; a complete
        // failure doesn't.
        if (state == Success || state == PartialSuccess)
            scan.refresh();
    });
    connect(&installedProducts, &InstalledProductsModel::productsChanged, &model,
        &ProductRelocationModel::onInstalledProductsChanged);
}

} // namespace zel::cloud::client
