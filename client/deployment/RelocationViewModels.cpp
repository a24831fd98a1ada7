/*
 * Holds the values the relocation views show and turns user actions into request signals. Setters
 * go through assign, which emits a change signal for a new value only. Requests carry no result:
 * validation answers come back later through the error setters, and batch results through the
 * count and state setters.
 */
#include "IdentifierText.h"
#include "ProductBatchRelocationViewModel.h"
#include "ProductRelocationViewModel.h"
#include "DeploymentLoggingCategories.h"

namespace zel::cloud::client {

namespace {

// Stores the value and announces it only when it changed.
template <typename Value, typename Owner, typename Signal>
void assign(Value& stored, const Value& value, Owner* owner, Signal signal)
{
    // Setting an equal value ends here, which also stops a loop in which a receiver writes the
    // same value back.
    if (stored == value)
        return;
    // Stored before the signal goes out, so a receiver that reads the property or sets it again
    // meets the new value.
    stored = value;
    emit(owner->*signal)(value);
}

} // namespace

void ProductRelocationViewModel::setContentError(const QString& text)
{
    assign(m_contentError, text, this, &ProductRelocationViewModel::contentErrorChanged);
}

void ProductRelocationViewModel::setInstallError(const QString& text)
{
    assign(m_installError, text, this, &ProductRelocationViewModel::installErrorChanged);
}

void ProductRelocationViewModel::setVstError(const QString& text)
{
    assign(m_vstError, text, this, &ProductRelocationViewModel::vstErrorChanged);
}

void ProductRelocationViewModel::setVst64Error(const QString& text)
{
    assign(m_vst64Error, text, this, &ProductRelocationViewModel::vst64ErrorChanged);
}

void ProductRelocationViewModel::relocateProduct(const QString& upid, const QUrl& contentDir, const QUrl& installDir,
    const QUrl& installDirVst, const QUrl& installDirVst64)
{
    // An identifier that can't be parsed emits no request, so the relocation never starts.
    if (const auto id = upidFromText(upid, logRelocation()))
        emit relocateProductRequested(*id, contentDir, installDir, installDirVst, installDirVst64);
}

void ProductRelocationViewModel::requestLibraryPathValidation(const QString& upid, const QUrl& path)
{
    // The identifier goes on as text, unlike in relocateProduct. The receiver parses it and can
    // report a bad one as an error on this location.
    emit libraryPathValidationRequested(upid, path);
}

void ProductRelocationViewModel::requestInstallPathValidation(const QString& upid, const QUrl& path)
{
    emit installPathValidationRequested(upid, path);
}

void ProductRelocationViewModel::requestVstPathValidation(const QString& upid, const QUrl& path)
{
    emit vstPathValidationRequested(upid, path);
}

void ProductRelocationViewModel::requestVst64PathValidation(const QString& upid, const QUrl& path)
{
    emit vst64PathValidationRequested(upid, path);
}

void ProductRelocationViewModel::resetErrors()
{
    // Empty text means no error. Fields that are already empty emit nothing.
    setContentError(QString());
    setInstallError(QString());
    setVstError(QString());
    setVst64Error(QString());
}

void ProductBatchRelocationViewModel::setError(const QString& text)
{
    assign(m_error, text, this, &ProductBatchRelocationViewModel::errorChanged);
}

void ProductBatchRelocationViewModel::setNumberOfRelocatableProducts(uint count)
{
    assign(m_relocatable, count, this, &ProductBatchRelocationViewModel::numberOfRelocatableProductsChanged);
}

void ProductBatchRelocationViewModel::setNumberOfFailedRelocations(uint count)
{
    assign(m_failed, count, this, &ProductBatchRelocationViewModel::numberOfFailedRelocationsChanged);
}

void ProductBatchRelocationViewModel::setNumberOfSuccessfulRelocations(uint count)
{
    assign(m_successful, count, this, &ProductBatchRelocationViewModel::numberOfSuccessfulRelocationsChanged);
}

void ProductBatchRelocationViewModel::setState(State state)
{
    assign(m_state, state, this, &ProductBatchRelocationViewModel::stateChanged);
}

void ProductBatchRelocationViewModel::reset()
{
    // Goes first, so receivers of the signals that follow already see the idle state. The number
    // of relocatable products is kept, since it doesn't depend on the last batch.
    setState(Idle);
    setError(QString());
    setNumberOfFailedRelocations(0);
    setNumberOfSuccessfulRelocations(0);
}

} // namespace zel::cloud::client
