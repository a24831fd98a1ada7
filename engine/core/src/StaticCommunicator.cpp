/*
 * Passes a client's requests to the shared Engine and turns the product and download ids that come
 * back into handles bound to this communicator. The order of calls is open, connect, requests,
 * disconnect, close: m_isOpen guards connecting, and m_isConnected guards the calls that reach the
 * engine, which otherwise are answered here, as a rule with ERROR_NOT_CONNECTED. Results travel
 * through the return code, and out parameters should be read only after it reports success.
 * Messages run the other way: the engine's operation messages enter at onOperation2Message, are
 * recoded, and leave through onOperationEvent.
 */
#include "engine/StaticCommunicator.h"

#include <oslayer/Unicode.h>

#include "engine/Engine.h"
#include "engine/ResourceTypeDescriptor.h"

#include <productdb/products/Product.h>

#include <gp/Picture.h>
#include <productdb/updates/UpdateInfo2.h>

#include <atomic>
#include <cstring>
#include <new>

namespace ZEL::PA {

using ZEL::PX3::Engine;

// Calls made from a destructor run this class's own versions, since any derived part is already
// gone. A derived class with its own work to do on close or disconnect therefore has to do it in
// its own destructor, while its members still exist.
StaticCommunicator::~StaticCommunicator()
{
    leaveLiving(this);
    close();
}

// Only raises the flag that connect and disconnect test. The engine is not touched until connect,
// so opening costs nothing and opening twice changes nothing.
eError StaticCommunicator::open()
{
    m_isOpen = true;
    return ERROR_NO_ERROR;
}

// Can be called in any state: on a communicator that is not open it does nothing and still reports
// success, which lets the destructor call it without checking.
eError StaticCommunicator::close()
{
    if (m_isOpen) {
        // The disconnect has to come before m_isOpen is cleared, because disconnect returns
        // ERROR_NOT_INITIALIZED on a communicator that is not open and would leave this client
        // registered with the engine.
        if (m_isConnected)
            disconnect();
        m_isOpen = false;
    }
    return ERROR_NO_ERROR;
}

// Needs an earlier open. The engine is initialised first and this object registered as a client
// second; the first failing step ends the call and its code goes back to the caller unchanged.
eError StaticCommunicator::connect()
{
    if (!m_isOpen)
        return ERROR_NOT_INITIALIZED;
    Engine& engine = Engine::instance();
    if (const eError result = engine.init(); result != ERROR_NO_ERROR)
        return result;
    if (const eError result = engine.addClient(this); result != ERROR_NO_ERROR)
        return result;
    // Set last, after both steps have succeeded, so that the request methods cannot be forwarded
    // on behalf of a client the engine did not accept.
    m_isConnected = true;
    return ERROR_NO_ERROR;
}

// Undoes connect in reverse order: the client is removed while the engine is still initialised,
// and only then is deInit called. An open communicator that is not connected gets ERROR_NO_ERROR,
// so repeated calls do no harm.
eError StaticCommunicator::disconnect()
{
    if (!m_isOpen)
        return ERROR_NOT_INITIALIZED;
    if (!m_isConnected)
        return ERROR_NO_ERROR;
    Engine& engine = Engine::instance();
    // When removal fails, the method leaves before deInit and m_isConnected stays true. The engine
    // then remains usable for this client and disconnect can be tried again.
    if (const eError result = engine.removeClient(this); result != ERROR_NO_ERROR)
        return result;
    engine.deInit();
    m_isConnected = false;
    return ERROR_NO_ERROR;
}

// Treats the wanted version as a minimum, and equality passes. An engine at 2.1 satisfies a wanted
// 2.1 or 2.0, while a wanted 2.2 makes the comparison true and gives ERROR_ENGINE_VERSION.
eError StaticCommunicator::checkEngineVersion(const zel::commons::VersionNumber& wanted)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    return Engine::instance().version() < wanted ? ERROR_ENGINE_VERSION : ERROR_NO_ERROR;
}

// Reduces the engine's states to three numbers: 1 for ready, 2 while it is starting up or shutting
// down, and 0 for the rest. Not being connected also gives 0, so a caller cannot tell that case
// from an engine in some other state.
std::int32_t StaticCommunicator::getEngineState()
{
    if (!m_isConnected)
        return 0;
    switch (Engine::instance().state()) {
    case ZEL::PX3::Ready: return 1;
    case ZEL::PX3::Initializing:
    case ZEL::PX3::Deinitializing: return 2;
    default: return 0;
    }
}

// Without a connection, host and port keep whatever the caller had in them. The same holds for the
// other simple getters here, which let the engine write straight into the caller's variables.
eError StaticCommunicator::getProxySettings(std::string& host, std::int32_t& port)
{
    return m_isConnected ? Engine::instance().getProxySettings(host, port) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::setProxySettings(const std::string& host, std::int32_t port, bool persist)
{
    return m_isConnected ? Engine::instance().setProxySettings(host, port, persist) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::getDownloadDir(std::string& folder)
{
    return m_isConnected ? Engine::instance().getDownloadDir(folder) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::setDownloadDir(const std::string& folder)
{
    return m_isConnected ? Engine::instance().setDownloadDir(folder) : ERROR_NOT_CONNECTED;
}

// Chooses the look-up by number: 0 searches installed products, 1 detected ones, and 2 asks the
// engine's general getProduct. The range is tested before the connection, so a value such as 3
// gives ERROR_UNKNOWN and a cleared handle even when not connected.
eError StaticCommunicator::getProduct(SNPID snpid, HProduct& product, std::int32_t which)
{
    if (which < 0 || which > 2) {
        product.clear();
        return ERROR_UNKNOWN;
    }
    // The comparison yields a bool, which selects the overload taking a bool: 0 becomes true for
    // installed, 1 becomes false for detected. Passing which itself would select this same method
    // again and recurse without end.
    if (which != 2)
        return getProduct(snpid, product, which == 0);
    product.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    ZEL::PX3::Product* found = nullptr;
    const eError result = Engine::instance().getProduct(snpid, found, true);
    // Success with a null pointer leaves the handle cleared while the success code is still
    // returned, so a caller should look at the handle as well as the code.
    if (result == ERROR_NO_ERROR && found != nullptr)
        product = HProduct{this, found->record->UPID};
    return result;
}

namespace {

// Translates the engine's operation kind into the listener's type. Kinds 2 and 4 share one type,
// and numbers without a case, 6 among them, become OperationNone instead of being rejected.
eOperationType operationTypeOfKind(std::int32_t kind)
{
    switch (kind) {
    case 1: return OperationNewKind1;
    case 2:
    case 4: return OperationNewKind2;
    case 3: return OperationNewKind3;
    case 5: return OperationMetalinkDownload;
    case 7: return OperationResourceScan;
    default: return OperationNone;
    }
}

// Translates the failure number that comes with message 4. Kinds 3 and 4 fall together as
// ERROR_INVALID_REQUEST, and numbers without a case, such as 7 to 9, end as ERROR_UNKNOWN, so a
// failure is never reported as ERROR_NO_ERROR.
eError errorOfKind(std::int32_t kind)
{
    switch (kind) {
    case 1: return ERROR_NOT_INITIALIZED;
    case 2: return ERROR_INVALID_ARGUMENT;
    case 3:
    case 4: return ERROR_INVALID_REQUEST;
    case 5: return ERROR_ENGINE_BUSY;
    case 6: return ERROR_OPERATION_TIMEOUT;
    case 10: return ERROR_INSTALL_GENERAL;
    default: return ERROR_UNKNOWN;
    }
}

} // namespace

// Turns an engine message into one listener event, or into none. Message 0 is a state change, of
// which only values 4 and 5 are passed on; message 1 is progress; 2 to 4 end the operation;
// anything else, negative numbers included, becomes MessageOther. For example, message 4 with
// value 6 arrives as MessageFinished with ERROR_OPERATION_TIMEOUT, while message 0 with value 7
// produces no event.
void StaticCommunicator::onOperation2Message(const ZEL::PX3::tOperationInfo& info, std::int32_t message,
    std::int32_t value, const std::shared_ptr<MessageData>& data)
{
    eOperationMessage kind;
    if (message == 0) {
        if (value == 4)
            kind = MessageProgress;
        else if (value == 5)
            kind = MessagePaused;
        else
            return; // other state changes are not the listener's business
    } else if (message == 1) {
        kind = MessageProgress;
    } else if (message >= 2 && message <= 4) {
        // Three different endings share this kind, so a listener has to read the error code to
        // tell a failed end from the other two.
        kind = MessageFinished;
    } else {
        kind = MessageOther;
    }
    const tOperationStatus status{info.id, std::uint32_t(operationTypeOfKind(info.kind)), std::uint32_t(kind)};
    // The meaning of value depends on the message: it is an error number for message 4 but a state
    // for message 0. Translating it in other cases would report errors for operations that are
    // running normally.
    const eError error = message == 4 ? errorOfKind(value) : ERROR_NO_ERROR;
    // The converted data belongs to this function and is destroyed as soon as onOperationEvent
    // returns. The listener receives a reference, so it must copy whatever it wants to keep.
    std::unique_ptr<OperationData> converted(Engine::makeOperationData(info, message, value, data));
    onOperationEvent(status, error, *converted);
}

// Makes a deep copy, so the target holds its own pixels. The target is resized first because that
// is what gives it a buffer of the right size. A refused resize and an exhausted memory both come
// back as false, which keeps the exception from reaching the caller.
bool copyPicture(const ZEL::UIA::Picture& from, ZEL::UIA::Picture& to)
{
    try {
        if (!to.resize(from.width(), from.height()))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Assumes four bytes per pixel and rows without padding, so 100 by 50 pixels copy 20000 bytes.
    // Converting the width first makes the product use the width of size_t. memcpy must not be
    // given null pointers, so a picture without pixels skips the copy and still counts as copied.
    if (from.pixels() != nullptr && to.pixels() != nullptr)
        std::memcpy(to.pixels(), from.pixels(), std::size_t(from.width()) * from.height() * 4);
    to.setTransparent(from.transparent());
    return true;
}

// Appends one handle per id in the given order and keeps what the list already holds: three old
// entries and four ids make seven. Replacing the list is therefore up to the calling method, which
// has to clear it first if that is wanted. Each handle carries a pointer to this communicator.
void StaticCommunicator::appendHandles(const std::vector<zel::commons::UPID>& upids, std::vector<HProduct>& handles)
{
    handles.reserve(handles.size() + upids.size());
    for (const auto& upid : upids)
        handles.push_back(HProduct{this, upid});
}

eError StaticCommunicator::getNumInstalledProducts(std::uint64_t& count, bool getSuperseded)
{
    return m_isConnected ? Engine::instance().getNumInstalledProducts(count, getSuperseded, true) : ERROR_NOT_CONNECTED;
}

// The handle is cleared before anything can fail, so one left from an earlier call cannot be
// mistaken for the answer. The bool decides between the installed and the detected look-up, and
// both results are then treated alike.
eError StaticCommunicator::getProduct(SNPID snpid, HProduct& product, bool installed)
{
    product.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    ZEL::PX3::Product* found = nullptr;
    Engine& engine = Engine::instance();
    const eError result =
        installed ? engine.getInstalledProduct(snpid, found, true) : engine.getDetectedProduct(snpid, found, true);
    // The handle is built from the UPID in the record that was found, since the caller supplied
    // only an SNPID. It keeps no pointer to the engine's product.
    if (result == ERROR_NO_ERROR && found != nullptr)
        product = HProduct{this, found->record->UPID};
    return result;
}

// The look-up serves only to confirm that the product is there. The handle is then made from the
// caller's own id, so the found record is not read beyond the null test.
eError StaticCommunicator::getProduct(const zel::commons::UPID& upid, HProduct& product)
{
    product.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    ZEL::PX3::Product* found = nullptr;
    const eError result = Engine::instance().getProduct(upid, found, true);
    if (result == ERROR_NO_ERROR && found != nullptr)
        product = HProduct{this, upid};
    return result;
}

// Replaces the caller's list: it is emptied first, before the connection test, and filled only on
// success. An empty list can thus mean a failure as well as no match, and the return code tells
// them apart.
eError StaticCommunicator::getInstalledAuthApps(std::int32_t appId, const zel::commons::VersionNumber& minVersion, std::vector<HProduct>& products)
{
    products.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> found;
    const eError result = Engine::instance().getInstalledAuthApps(appId, minVersion, found);
    if (result == ERROR_NO_ERROR)
        appendHandles(found, products);
    return result;
}

// Follows the same pattern as getInstalledAuthApps, so old entries are dropped even when the call
// fails.
eError StaticCommunicator::getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version, std::vector<HProduct>& products, bool getSuperseded)
{
    products.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> found;
    const eError result = Engine::instance().getRelevantProducts(authAppId, version, found, getSuperseded);
    if (result == ERROR_NO_ERROR)
        appendHandles(found, products);
    return result;
}

// This overload and the one taking a UPID differ only in how the product is named. The answer is
// in result, separate from the return code, and is not set here when there is no connection.
eError StaticCommunicator::checkProductLocation(SNPID snpid, const std::string& path, std::int32_t& result)
{
    return m_isConnected ? Engine::instance().checkProductLocationImpl(snpid, path, result) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& result)
{
    return m_isConnected ? Engine::instance().checkProductLocationImpl(upid, path, result) : ERROR_NOT_CONNECTED;
}

// Adds to the caller's list without emptying it, unlike the two queries above, so handles from
// several paths can be gathered in one vector. Nothing is filtered for duplicates.
eError StaticCommunicator::addProducts(const std::string& path, std::vector<HProduct>& products)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> added;
    const eError result = Engine::instance().addProducts(path, added, true);
    if (result == ERROR_NO_ERROR)
        appendHandles(added, products);
    return result;
}

// The engine fills in an id and not a pointer here, so the return code alone decides whether the
// handle is set. After a failure it stays cleared.
eError StaticCommunicator::addProduct(SNPID snpid, const std::string& path, HProduct& product)
{
    product.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    zel::commons::UPID added;
    const eError result = Engine::instance().addProduct(snpid, path, added, true);
    if (result == ERROR_NO_ERROR)
        product = HProduct{this, added};
    return result;
}

// The new product's id is known only from the record the engine hands back, so the handle is read
// from there. The pointer is not kept or freed here.
eError StaticCommunicator::createProduct(SNPID snpid, HProduct& product)
{
    product.clear();
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    ZEL::PX3::Product* made = nullptr;
    const eError result = Engine::instance().createProduct(snpid, made);
    if (result == ERROR_NO_ERROR && made != nullptr)
        product = HProduct{this, made->record->UPID};
    return result;
}

eError StaticCommunicator::notImplemented()
{
    return notWired();
}

eError StaticCommunicator::getAuthAppFileExt(std::int32_t authApp, std::int32_t kind, std::string& extension)
{
    return m_isConnected ? Engine::instance().getAuthAppFileExt(authApp, kind, extension, true) : ERROR_NOT_CONNECTED;
}

// The simple product queries that follow share one form: test the connection, forward the
// arguments, and return the engine's code unchanged. They do not check the UPID themselves, so how
// an unknown product is answered is up to the engine.
eError StaticCommunicator::productGetProductName(const zel::commons::UPID& upid, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetProductName(upid, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetFlavourName(const zel::commons::UPID& upid, SNPID flavour, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetFlavourName(upid, flavour, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetDisplayName(const zel::commons::UPID& upid, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetDisplayName(upid, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetInternalName(const zel::commons::UPID& upid, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetInternalName(upid, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetFamilyName(const zel::commons::UPID& upid, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetFamilyName(upid, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetType(const zel::commons::UPID& upid, std::int32_t& type)
{
    return m_isConnected ? Engine::instance().productGetType(upid, type, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetPoweredBy(const zel::commons::UPID& upid, std::int32_t& family)
{
    return m_isConnected ? Engine::instance().productGetPoweredBy(upid, family, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetSNPID(const zel::commons::UPID& upid, SNPID& snpid)
{
    return m_isConnected ? Engine::instance().productGetSNPID(upid, snpid, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::reserved34()
{
    return notWired();
}

eError StaticCommunicator::reserved35()
{
    return notWired();
}

eError StaticCommunicator::productGetProductValue(const zel::commons::UPID& upid, std::int32_t& value)
{
    return m_isConnected ? Engine::instance().productGetProductValue(upid, value, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::reserved37()
{
    return notWired();
}

eError StaticCommunicator::productGetRegistryKey(const zel::commons::UPID& upid, std::string& key)
{
    return m_isConnected ? Engine::instance().productGetRegistryKey(upid, key, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetPluginID(const zel::commons::UPID& upid, std::int32_t& pluginId, std::int32_t format)
{
    return m_isConnected ? Engine::instance().productGetPluginID(upid, pluginId, format, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsBundle(const zel::commons::UPID& upid, bool& bundle)
{
    return m_isConnected ? Engine::instance().productIsBundle(upid, bundle, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsCompatible(const zel::commons::UPID& upid, std::int32_t target, bool& compatible)
{
    return m_isConnected ? Engine::instance().productIsCompatible(upid, target, compatible, true) : ERROR_NOT_CONNECTED;
}

// Has the same parameter list as the ForVersionsFrom method below. The compiler would not notice
// if the two engine calls were exchanged, so take care when editing either one.
eError StaticCommunicator::productHasNativeContent(const zel::commons::UPID& upid, std::int32_t authAppId, const zel::commons::VersionNumber& version, bool& native)
{
    return m_isConnected ? Engine::instance().productHasNativeContent(upid, authAppId, version, native) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productHasNativeContentForVersionsFrom(const zel::commons::UPID& upid, std::int32_t authAppId, const zel::commons::VersionNumber& version, bool& native)
{
    return m_isConnected ? Engine::instance().productHasNativeContentForVersionsFrom(upid, authAppId, version, native) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productNotImplemented(const zel::commons::UPID& /*upid*/)
{
    return notWired();
}

eError StaticCommunicator::productGetCompany(const zel::commons::UPID& upid, std::string& company)
{
    return m_isConnected ? Engine::instance().productGetCompany(upid, company, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetVendor(const zel::commons::UPID& upid, std::string& vendor)
{
    return m_isConnected ? Engine::instance().productGetVendor(upid, vendor, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetWebsite(const zel::commons::UPID& upid, std::string& website)
{
    return m_isConnected ? Engine::instance().productGetWebsite(upid, website, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetShopLink(const zel::commons::UPID& upid, std::string& link)
{
    return m_isConnected ? Engine::instance().productGetShopLink(upid, link, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetBinaryName(const zel::commons::UPID& upid, std::int32_t target, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetBinaryName(upid, target, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsZPLEnabled(const zel::commons::UPID& upid, bool& enabled)
{
    return m_isConnected ? Engine::instance().productIsZPLEnabled(upid, enabled, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsFactoryLibrary(const zel::commons::UPID& upid, bool& factoryLibrary)
{
    return m_isConnected ? Engine::instance().productIsFactoryLibrary(upid, factoryLibrary, true) : ERROR_NOT_CONNECTED;
}

// Gives back a bare UPID and not a handle. A caller that wants a handle for the parent has to pass
// this id to getProduct.
eError StaticCommunicator::productGetParentUPID(const zel::commons::UPID& upid, zel::commons::UPID& parent)
{
    return m_isConnected ? Engine::instance().productGetParentUPID(upid, parent, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetInstallName(const zel::commons::UPID& upid, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetInstallName(upid, name, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetFlavourValue(const zel::commons::UPID& upid, std::int32_t& value)
{
    return m_isConnected ? Engine::instance().productGetFlavourValue(upid, value, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsUpgradeable(const zel::commons::UPID& upid, bool& upgradeable)
{
    return m_isConnected ? Engine::instance().productIsUpgradeable(upid, upgradeable, true) : ERROR_NOT_CONNECTED;
}

// The target number and the UPID are forwarded together, and target is not range-checked here. The
// setter below takes the same pair, so a folder is read and written under the same two values.
eError StaticCommunicator::productGetInstallDir(const zel::commons::UPID& upid, std::int32_t target, std::string& folder)
{
    return m_isConnected ? Engine::instance().productGetInstallDir(upid, target, folder, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productSetInstallDir(const zel::commons::UPID& upid, std::int32_t target, const std::string& folder)
{
    return m_isConnected ? Engine::instance().productSetInstallDir(upid, target, folder, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetContentDir(const zel::commons::UPID& upid, std::string& folder)
{
    return m_isConnected ? Engine::instance().productGetContentDir(upid, folder, true) : ERROR_NOT_CONNECTED;
}

// Fetches the folder through the engine's UTF-16 overload, which the type of the local string
// selects, and converts it to UTF-8. The caller thus receives an ordinary string as from
// productGetContentDir, and its old content survives a failure because the assignment happens only
// on success.
eError StaticCommunicator::productGetContentDirSecondForm(const zel::commons::UPID& upid, std::string& folder)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::u16string wide;
    const eError result = Engine::instance().productGetContentDir(upid, wide, true);
    if (result == ERROR_NO_ERROR)
        folder = zel::os::utf16ToUtf8(wide);
    return result;
}

eError StaticCommunicator::productSetContentDir(const zel::commons::UPID& upid, const std::string& folder)
{
    return m_isConnected ? Engine::instance().productSetContentDir(upid, folder, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetInstalledVersion(const zel::commons::UPID& upid, std::int32_t target, zel::commons::VersionNumber& version)
{
    return m_isConnected ? Engine::instance().productGetInstalledVersion(upid, target, version, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::reserved62()
{
    return notWired();
}

// The type of value selects both this overload and the engine's: an integer variable asks for a
// number, a string variable for text under the same key.
eError StaticCommunicator::productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key, std::int32_t& value)
{
    return m_isConnected ? Engine::instance().productGetProductSpecificValue(upid, key, value, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key, std::string& value)
{
    return m_isConnected ? Engine::instance().productGetProductSpecificValue(upid, key, value, true) : ERROR_NOT_CONNECTED;
}

// Reads a value by position and returns its key too, which suits walking through entries without
// knowing their names. The index is not checked here, and the method below does the same for
// integer values.
eError StaticCommunicator::productGetProductSpecificKeyAndStringValue(const zel::commons::UPID& upid, std::int32_t index, std::string& key, std::string& value)
{
    return m_isConnected ? Engine::instance().productGetProductSpecificKeyAndStringValue(upid, index, key, value, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetProductSpecificKeyAndIntValue(const zel::commons::UPID& upid, std::int32_t index, std::string& key, std::int32_t& value)
{
    return m_isConnected ? Engine::instance().productGetProductSpecificKeyAndIntValue(upid, index, key, value, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetNumProductSpecificValue(const zel::commons::UPID& upid, std::int32_t& count)
{
    return m_isConnected ? Engine::instance().productGetNumProductSpecificValue(upid, count, true) : ERROR_NOT_CONNECTED;
}

// Appends to the list without clearing it, unlike getInstalledAuthApps. A vector reused for
// several products keeps the earlier results unless the caller empties it.
eError StaticCommunicator::productGetInstalledAuthApps(const zel::commons::UPID& upid, std::vector<HProduct>& products)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> found;
    const eError result = Engine::instance().productGetInstalledAuthApps(upid, found);
    if (result == ERROR_NO_ERROR)
        appendHandles(found, products);
    return result;
}

// The engine shares its picture through a shared_ptr, which keeps it alive during the copy. The
// caller gets separate pixels, so changing them does not alter the engine's picture. An engine
// failure is returned as it is, while a failed copy becomes ERROR_OPERATION_FAILED.
eError StaticCommunicator::productGetImage(const zel::commons::UPID& upid, std::int32_t kind, ZEL::UIA::Picture& picture)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::shared_ptr<ZEL::UIA::Picture> found;
    const eError result = Engine::instance().productGetImage(upid, kind, found, true);
    if (result != ERROR_NO_ERROR)
        return result;
    return copyPicture(*found, picture) ? ERROR_NO_ERROR : ERROR_OPERATION_FAILED;
}

eError StaticCommunicator::reserved70()
{
    return notWired();
}

eError StaticCommunicator::reserved71()
{
    return notWired();
}

eError StaticCommunicator::reserved72()
{
    return notWired();
}

eError StaticCommunicator::productIsInstalledAsBundleMember(const zel::commons::UPID& upid, bool& member)
{
    return m_isConnected ? Engine::instance().productIsInstalledAsBundleMember(upid, member, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productIsPartOfBundle(const zel::commons::UPID& upid, SNPID bundle, bool& part)
{
    return m_isConnected ? Engine::instance().productIsPartOfBundle(upid, bundle, part, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::productGetBundleParentID(const zel::commons::UPID& upid, std::int32_t& parent)
{
    return m_isConnected ? Engine::instance().productGetBundleParentID(upid, parent, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::reserved76()
{
    return notWired();
}

// Members are added behind whatever the list already holds, and only on success.
// productGetPartsOfBundle below handles its list the same way but puts a different question to the
// engine.
eError StaticCommunicator::productGetBundleMembers(const zel::commons::UPID& upid, std::vector<HProduct>& members)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> found;
    const eError result = Engine::instance().productGetBundleMembers(upid, found, true);
    if (result == ERROR_NO_ERROR)
        appendHandles(found, members);
    return result;
}

eError StaticCommunicator::productGetPartsOfBundle(const zel::commons::UPID& upid, std::vector<HProduct>& parts)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> found;
    const eError result = Engine::instance().productGetPartsOfBundle(upid, found, true);
    if (result == ERROR_NO_ERROR)
        appendHandles(found, parts);
    return result;
}

// Both ids have the same type, so swapping them still compiles. The bundle comes first and the
// member second, here and in the engine call.
eError StaticCommunicator::productGetBundleMemberFlavourName(const zel::commons::UPID& bundle, const zel::commons::UPID& member, std::string& name)
{
    return m_isConnected ? Engine::instance().productGetBundleMemberFlavourName(bundle, member, name) : ERROR_NOT_CONNECTED;
}

// The text is handed over without being parsed or checked here, so the return code is the only
// sign of whether the engine accepted it.
eError StaticCommunicator::updateUpdateDB(const std::string& responseJson)
{
    return m_isConnected ? Engine::instance().updateUpdateDB(responseJson) : ERROR_NOT_CONNECTED;
}

namespace {

// One new handle per id, appended in the engine's order.
void appendUpdateHandles(StaticCommunicator* owner, const std::vector<zel::commons::DownloadID>& ids,
    HUpdateInfoList& updates)
{
    // Makes room for old and new entries in one step: two present and three ids reserve five, so
    // the loop does not reallocate.
    updates.reserve(updates.size() + ids.size());
    for (const zel::commons::DownloadID& id : ids)
        updates.push_back(HUpdateInfo::make(owner, id));
}

} // namespace

// Asks about the given pairs of product and version only. The type number is cast to the enum
// without a range check, and the handles are appended to the caller's list only if the engine
// succeeds.
eError StaticCommunicator::getAvailableDownloads(std::int32_t type, const std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>>& products, HUpdateInfoList& updates)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::DownloadID> ids;
    const eError result = Engine::instance().getAvailableDownloads(eDownloadType(type), products, ids);
    if (result == ERROR_NO_ERROR)
        appendUpdateHandles(this, ids, updates);
    return result;
}

// The overload without a product list, leaving the choice of products to the engine. It appends as
// well, so results for several types can be collected in one list by calling it once per type.
eError StaticCommunicator::getAvailableDownloads(std::int32_t type, HUpdateInfoList& updates)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::DownloadID> ids;
    const eError result = Engine::instance().getAvailableDownloads(eDownloadType(type), ids, true);
    if (result == ERROR_NO_ERROR)
        appendUpdateHandles(this, ids, updates);
    return result;
}

eError StaticCommunicator::updateGetTitle(const zel::commons::DownloadID& downloadId, std::string& title)
{
    return m_isConnected ? Engine::instance().updateGetTitle(downloadId, title, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetType(const zel::commons::DownloadID& downloadId, eDownloadType& type)
{
    return m_isConnected ? Engine::instance().updateGetType(downloadId, type, true) : ERROR_NOT_CONNECTED;
}

// Converts the ids in its own loop with the same outcome as appendHandles: order is kept, earlier
// entries stay, and a failure adds nothing.
eError StaticCommunicator::updateGetProducts(const zel::commons::DownloadID& downloadId, std::vector<HProduct>& products)
{
    if (!m_isConnected)
        return ERROR_NOT_CONNECTED;
    std::vector<zel::commons::UPID> upids;
    const eError result = Engine::instance().updateGetProducts(downloadId, upids);
    if (result == ERROR_NO_ERROR)
        for (const zel::commons::UPID& upid : upids)
            products.push_back(HProduct{this, upid});
    return result;
}

eError StaticCommunicator::updateGetVersion(const zel::commons::DownloadID& downloadId, zel::commons::VersionNumber& version)
{
    return m_isConnected ? Engine::instance().updateGetVersion(downloadId, version, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetDate(const zel::commons::DownloadID& downloadId, std::string& date)
{
    return m_isConnected ? Engine::instance().updateGetDate(downloadId, date, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetSize(const zel::commons::DownloadID& downloadId, std::uint64_t& size)
{
    return m_isConnected ? Engine::instance().updateGetSize(downloadId, size, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetInfo(const zel::commons::DownloadID& downloadId, std::string& info)
{
    return m_isConnected ? Engine::instance().updateGetInfo(downloadId, info, true) : ERROR_NOT_CONNECTED;
}

// The engine writes directly into the caller's picture, so copyPicture is not needed as it is in
// productGetImage.
eError StaticCommunicator::updateGetIcon(const zel::commons::DownloadID& downloadId, ZEL::UIA::Picture& icon)
{
    return m_isConnected ? Engine::instance().updateGetIcon(downloadId, icon, true) : ERROR_NOT_CONNECTED;
}

// The caller's vector goes straight to the engine, so whether earlier entries stay is decided
// there and not by this class.
eError StaticCommunicator::updateGetFiles(const zel::commons::DownloadID& downloadId, std::vector<std::string>& files)
{
    return m_isConnected ? Engine::instance().updateGetFiles(downloadId, files, true) : ERROR_NOT_CONNECTED;
}

// Returns the bare id; getProduct turns it into a handle if one is needed.
eError StaticCommunicator::updateGetUPID(const zel::commons::DownloadID& downloadId, zel::commons::UPID& upid)
{
    return m_isConnected ? Engine::instance().updateGetUPID(downloadId, upid, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetMetalinkUrl(const zel::commons::DownloadID& downloadId, std::string& url)
{
    return m_isConnected ? Engine::instance().updateGetMetalinkUrl(downloadId, url, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::updateGetFileSetInfos(const zel::commons::DownloadID& downloadId, std::vector<DownloadFileSetInfo>& fileSets)
{
    return m_isConnected ? Engine::instance().updateGetFileSetInfos(downloadId, fileSets, true) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::reserved95()
{
    return notWired();
}

eError StaticCommunicator::reserved96()
{
    return notWired();
}

eError StaticCommunicator::reserved97()
{
    return notWired();
}

eError StaticCommunicator::reserved98()
{
    return notWired();
}

// Selects what to stop by operation type and not by the operation id that the start methods give
// back. The cast only changes the signedness the engine call expects, so ordinary small values
// pass through unchanged.
eError StaticCommunicator::abortOperation(std::uint32_t operationType, bool wait)
{
    return m_isConnected ? Engine::instance().abortOperation(std::int32_t(operationType), wait) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::lookupResource(const std::string& resourceType, const std::string& name, const std::string& version, std::string& result, bool flag)
{
    // "name" and "version" are the look-up's location and name.
    return m_isConnected ? Engine::instance().getResource(resourceType, name, version, result, flag) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::addResourceTypeFromDescriptor(const ZEL::PX3::ResourceTypeDescriptor& descriptor)
{
    return m_isConnected ? Engine::instance().addResourceTypeFromDescriptor(descriptor) : ERROR_NOT_CONNECTED;
}

// This query and the three after it return plain strings and not handles, so their results do not
// refer to this communicator and stay usable after it has gone.
eError StaticCommunicator::getProductCategories(const std::string& product, std::int32_t deviceType, std::vector<std::string>& categories)
{
    return m_isConnected ? Engine::instance().getProductCategories(product, deviceType, categories) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::getDeviceTypeCategories(std::int32_t deviceType, std::vector<std::string>& categories)
{
    return m_isConnected ? Engine::instance().getDeviceTypeCategories(deviceType, categories) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::getDeviceTypeProducts(std::int32_t deviceType, std::vector<std::string>& products, bool withVendor)
{
    return m_isConnected ? Engine::instance().getDeviceTypeProducts(deviceType, products, withVendor) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::getCategoryProducts(const std::string& category, std::int32_t deviceType, std::vector<std::string>& products, bool withVendor)
{
    return m_isConnected ? Engine::instance().getCategoryProducts(category, deviceType, products, withVendor) : ERROR_NOT_CONNECTED;
}

// Passes this object along with the request so that the engine knows which client started the
// operation. Without a connection nothing is started and operationId keeps its old value, so it
// must not be used after an error.
eError StaticCommunicator::startCompleteScan(std::uint32_t& operationId, bool wait)
{
    return m_isConnected ? Engine::instance().startCompleteScan(this, operationId, wait) : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::startLoadProductInfos(std::uint32_t& operationId, const std::string& path, bool wait)
{
    return m_isConnected ? Engine::instance().startLoadProductInfos(this, operationId, path, wait) : ERROR_NOT_CONNECTED;
}

// The form without a path. With two arguments a string literal converts to bool and would end up
// here, so a path has to be given together with wait to reach the overload above.
eError StaticCommunicator::startLoadProductInfos(std::uint32_t& operationId, bool wait)
{
    return m_isConnected ? Engine::instance().startLoadProductInfos(this, operationId, wait) : ERROR_NOT_CONNECTED;
}

// This overload and the next differ only in naming the product by SNPID or by UPID. What happens
// after the scan is chosen by afterScan, which is forwarded unchanged.
eError StaticCommunicator::startProductScan(std::uint32_t& operationId, SNPID snpid, eAfterProductScan afterScan, bool wait)
{
    return m_isConnected ? Engine::instance().startProductScan(this, operationId, snpid, afterScan, wait)
                         : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::startProductScan(std::uint32_t& operationId, const zel::commons::UPID& upid, eAfterProductScan afterScan, bool wait)
{
    return m_isConnected ? Engine::instance().startProductScan(this, operationId, upid, afterScan, wait)
                         : ERROR_NOT_CONNECTED;
}

eError StaticCommunicator::startMetalinkDownload(std::uint32_t& operationId, const std::string& metalink, bool)
{
    // Its messages arrive through this communicator's engine-client side.
    return m_isConnected ? Engine::instance().startMetalinkDownload(this, operationId, metalink) : ERROR_NOT_CONNECTED;
}

// Changes neither flag and does not reach the engine, so it can be called in any state.
void StaticCommunicator::noOperation()
{
}
} // namespace ZEL::PA
