/*
 * Answers the client's questions about products, bundles and downloads by UPID or SNPID, on top of
 * the engine calls of the PAL in m_pal. A product question first turns its id into an engine
 * handle, then asks that handle, and engine errors on the way pass through one helper that writes
 * a warning and hands the code back unchanged. Out values are mostly collected in locals and
 * copied at the end, so that a failure leaves the caller's variable as it was. Bundles are the
 * special case: their players come from a compiled-in text table, parsed on first use, and are
 * dropped from the member list.
 */
#include "EasyPAL.h"

#include <engine/MakerCompany.h>
#include <engine/HUpdateInfoImpl.h>
#include <engine/StaticCommunicator.h>
#include <productdb/updates/UpdateInfo2.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace zel::cloud::client {

using zel::commons::UPID;
using ZEL::PA::HProduct;
using ZEL::PA::SNPID;

// Defined in another source file. It is read as NUL-terminated text, one bundle to a line.
extern const char* const bundlePlayersText;

namespace {

// The two overloads let the helpers below build the same warning text for either kind of id.
std::string idText(const UPID& upid) { return upid.toString(); }
std::string idText(SNPID snpid) { return ZEL::PA::snpidText(snpid); }

using PlayersTable = std::map<UPID, std::set<UPID>>;

// The compiled-in table: one bundle per line, its UPID followed by the UPIDs of its players.
const PlayersTable& playersTable()
{
    // Built on the first call and then kept for the life of the process, which lets
    // getBundlePlayers hand out references into it. The language makes the first construction of a
    // local static safe against concurrent callers.
    static const PlayersTable table = [] {
        PlayersTable made;
        std::istringstream lines(bundlePlayersText);
        for (std::string line; std::getline(lines, line);) {
            // The empty test must come first, since line[0] means something only for a line with
            // characters.
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string bundle;
            words >> bundle;
            // operator[] makes the entry on first sight and finds it again later, so two lines for
            // one bundle merge their players. A line "A B C" gives A the set {B, C}; a line "A"
            // alone gives A an empty set.
            auto& players = made[UPID::fromString(bundle)];
            for (std::string player; words >> player;)
                players.insert(UPID::fromString(player));
        }
        return made;
    }();
    return table;
}

void appendOnce(std::vector<UPID>& list, const UPID& upid)
{
    // A linear search that keeps the order of first appearance: appending B to {A, B} changes
    // nothing, appending C gives {A, B, C}.
    if (std::find(list.begin(), list.end(), upid) == list.end())
        list.push_back(upid);
}

} // namespace

// Passes the code through so that a call can be wrapped in place. For code 20 the line reads
// "<what>: ERROR_PRODUCT_NOT_FOUND". The text is built by the caller even when the call succeeds
// and nothing is written.
eError EasyPAL::logged(eError result, const std::string& what)
{
    if (result != ZEL::PA::ERROR_NO_ERROR)
        m_logger->warning(what + ": " + errorName(result));
    return result;
}

eError EasyPAL::product(const UPID& upid, HProduct& handle)
{
    return logged(m_pal->getProduct(upid, handle), "PAL getProduct error for upid " + idText(upid));
}

// Kind 2 looks among all known products, so a product that is not installed is found as well.
eError EasyPAL::product(SNPID snpid, HProduct& handle)
{
    return logged(m_pal->getProduct(snpid, handle, 2), "PAL getProduct error for snpid " + idText(snpid));
}

// Looks the product up, then runs the request on its handle. The request is not run when the
// lookup fails. It is called before ask returns, so the lambdas passed in may capture the caller's
// locals by reference.
template <class Request>
eError EasyPAL::ask(const UPID& upid, const char* what, Request request)
{
    HProduct handle;
    // Returned without another call to logged, because product has already written the warning;
    // wrapping it again would give two lines for one failure.
    if (const eError result = product(upid, handle); result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    // The id is joined directly to the text, so each text passed in must end with a space.
    return logged(request(handle), std::string(what) + idText(upid));
}

// The per-product family: the out value is written only on success.
#define EASYPAL_FAMILY(Name, Text, Type, Call)                                                   \
    eError EasyPAL::Name(const UPID& upid, Type& out)                                            \
    {                                                                                            \
        Type value{};                                                                            \
        const eError result = ask(upid, Text, [&](const HProduct& h) { return h.Call(value); }); \
        if (result == ZEL::PA::ERROR_NO_ERROR)                                                   \
            out = value;                                                                         \
        return result;                                                                           \
    }

// Each line expands to a whole method. For isBundle, a local bool starts as false, ask finds the
// handle and calls productIsBundle on it, and the answer reaches the caller if both steps gave
// ERROR_NO_ERROR. The type given here must match the out parameter of the handle's getter.
EASYPAL_FAMILY(getProductName, "PAL getProductName error for upid ", std::string, productGetProductName)
EASYPAL_FAMILY(getDisplayName, "PAL getDisplayName error for upid ", std::string, productGetDisplayName)
EASYPAL_FAMILY(isBundle, "PAL isBundle error for upid ", bool, productIsBundle)
EASYPAL_FAMILY(getProductType, "PAL getProductType error for upid ", std::int32_t, productGetType)
EASYPAL_FAMILY(getInternalName, "PAL getInternalName error for upid ", std::string, productGetInternalName)
EASYPAL_FAMILY(getCompany, "PAL getCompany error for upid ", std::string, productGetCompany)
EASYPAL_FAMILY(getVendor, "PAL getVendor error for upid ", std::string, productGetVendor)
EASYPAL_FAMILY(getWebsite, "PAL getWebsite error for upid ", std::string, productGetWebsite)
EASYPAL_FAMILY(getRegistryKey, "PAL getRegistryKey error for upid ", std::string, productGetRegistryKey)
EASYPAL_FAMILY(getContentDir, "PAL getContentDir error for upid ", std::string, productGetContentDir)
EASYPAL_FAMILY(getSNPID, "PAL getSNPID error for upid ", SNPID, productGetSNPID)

#undef EASYPAL_FAMILY

// The family with a target number.
#define EASYPAL_TARGET_FAMILY(Name, Text, Type, Call)                                                    \
    eError EasyPAL::Name(const UPID& upid, std::int32_t target, Type& out)                               \
    {                                                                                                    \
        Type value{};                                                                                    \
        const eError result = ask(upid, Text, [&](const HProduct& h) { return h.Call(target, value); }); \
        if (result == ZEL::PA::ERROR_NO_ERROR)                                                           \
            out = value;                                                                                 \
        return result;                                                                                   \
    }

EASYPAL_TARGET_FAMILY(getBinaryName, "PAL getBinaryName error for upid ", std::string, productGetBinaryName)
EASYPAL_TARGET_FAMILY(getInstalledVersion, "PAL getInstalledVersion error for upid ", zel::commons::VersionNumber, productGetInstalledVersion)
EASYPAL_TARGET_FAMILY(getInstallDir, "PAL getInstallDir error for upid ", std::string, productGetInstallDir)

#undef EASYPAL_TARGET_FAMILY

eError EasyPAL::getDisplayName(SNPID snpid, std::string& name)
{
    // Unlike the overload for a UPID, this one asks the handle for the flavour name and passes the
    // snpid a second time, so the answer is chosen by the SNPID and not just by the product found
    // for it.
    HProduct handle;
    if (const eError result = product(snpid, handle); result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    std::string value;
    const eError result =
        logged(handle.productGetFlavourName(snpid, value), "PAL getDisplayName error for snpid " + idText(snpid));
    if (result == ZEL::PA::ERROR_NO_ERROR)
        name = value;
    return result;
}

eError EasyPAL::setContentDir(const UPID& upid, const std::wstring& folder)
{
    return ask(upid, "PAL setContentDir error for upid ", [&](const HProduct& h) { return h.productSetContentDir(folder); });
}

eError EasyPAL::setInstalledDir(const UPID& upid, std::int32_t target, const std::wstring& folder)
{
    return ask(upid, "PAL setInstalledDir error for upid ",
        [&](const HProduct& h) { return h.productSetInstallDir(target, folder); });
}

// The handle already carries the UPID, so the lookup is the only engine request. On failure the
// caller's value stays untouched.
eError EasyPAL::getUPID(SNPID snpid, UPID& upid)
{
    HProduct handle;
    if (const eError result = product(snpid, handle); result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    upid = handle.upid;
    return ZEL::PA::ERROR_NO_ERROR;
}

// Fills the record from a single handle. The lookup and the display name are required and end the
// method with their error; company, vendor, website and player are optional, and their failures
// neither reach the caller nor write a warning.
eError EasyPAL::getProductInfo(const UPID& upid, PALProductInfo& info)
{
    HProduct handle;
    if (const eError result = product(upid, handle); result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    PALProductInfo made;
    made.upid = upid;
    if (const eError result = logged(handle.productGetDisplayName(made.displayName),
            "PAL getDisplayName error for upid " + idText(upid));
        result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    // A failed getter counts as an empty field, whatever it may have left in the string.
    if (handle.productGetCompany(made.company) != ZEL::PA::ERROR_NO_ERROR)
        made.company.clear();
    // The company has to be read first, because it stands in for a vendor that is empty or could
    // not be read. With company "Acme" and vendor "" the record shows "Acme" for both; if neither
    // can be read, both are empty.
    if (handle.productGetVendor(made.vendor) != ZEL::PA::ERROR_NO_ERROR || made.vendor.empty())
        made.vendor = made.company;
    if (handle.productGetWebsite(made.website) != ZEL::PA::ERROR_NO_ERROR)
        made.website.clear();
    std::int32_t type = -1;
    std::int32_t poweredBy = 0;
    // The player name is set only if both getters succeed, the type is 0 or 4, and the powered-by
    // value is 2. Type 4 with value 1 leaves it empty, and for type 1 the second getter is not
    // even called.
    if (handle.productGetType(type) == ZEL::PA::ERROR_NO_ERROR && (type == 0 || type == 4)
        && handle.productGetPoweredBy(poweredBy) == ZEL::PA::ERROR_NO_ERROR && poweredBy == 2)
        made.playerName = "Samplora";
    // The one write to the caller's record, made when nothing can fail any more, so that a
    // half-filled record is never seen.
    info = made;
    return ZEL::PA::ERROR_NO_ERROR;
}

// The vendor alone decides when there is one; the company is compared only when the vendor is
// empty. With vendor "Acme" the answer is true even if the company is the maker. The comparison is
// exact, including upper and lower case.
bool EasyPAL::isOemProduct(const std::string& vendor, const std::string& company)
{
    const std::string& maker = ZEL::PX3::makerCompanyName();
    return !vendor.empty() ? vendor != maker : company != maker;
}

eError EasyPAL::isOemProduct(const UPID& upid, bool& result)
{
    HProduct handle;
    if (const eError found = product(upid, handle); found != ZEL::PA::ERROR_NO_ERROR)
        return found;
    std::string vendor, company;
    // A vendor or company that cannot be read is treated as empty and handed to the rule above, so
    // only a failed lookup makes this method return an error.
    if (handle.productGetVendor(vendor) != ZEL::PA::ERROR_NO_ERROR)
        vendor.clear();
    if (handle.productGetCompany(company) != ZEL::PA::ERROR_NO_ERROR)
        company.clear();
    result = isOemProduct(vendor, company);
    return ZEL::PA::ERROR_NO_ERROR;
}

// Returns a reference that stays valid for the life of the process, both for a table entry and for
// the shared empty set given for an unknown bundle. The caller cannot tell an unknown bundle from
// one listed without players.
const std::set<UPID>& EasyPAL::getBundlePlayers(const UPID& upid)
{
    static const std::set<UPID> none;
    const PlayersTable& table = playersTable();
    const auto found = table.find(upid);
    return found == table.end() ? none : found->second;
}

// Appends to the list without clearing it, so several products can be expanded into one list free
// of duplicates. All appending comes after the last engine call that can fail, so an error leaves
// the list as it was.
eError EasyPAL::expandBundle(const UPID& upid, std::vector<UPID>& list)
{
    HProduct handle;
    if (const eError result = product(upid, handle); result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    bool bundle = false;
    if (const eError result = logged(handle.productIsBundle(bundle), "PAL isBundle error for upid " + idText(upid));
        result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    // A product that is no bundle stands for itself; a bundle is replaced by its members and is
    // not added under its own id.
    if (!bundle) {
        appendOnce(list, upid);
        return ZEL::PA::ERROR_NO_ERROR;
    }
    m_logger->debug("Expanding bundle for upid " + idText(upid));
    std::vector<HProduct> members;
    if (const eError result =
            logged(handle.productGetBundleMembers(members), "PAL getBundleMembers error for upid " + idText(upid));
        result != ZEL::PA::ERROR_NO_ERROR)
        return result;
    const std::set<UPID>& players = getBundlePlayers(upid);
    m_logger->debug("  Removing players from bundle. Number of bundle members: " + std::to_string(members.size()));
    // remove_if moves the members to keep to the front in their order, and erase cuts off the
    // rest. For members {P, X, Y} with player P, X and Y remain; if the list already holds X, only
    // Y is appended below.
    members.erase(std::remove_if(members.begin(), members.end(),
                      [&](const HProduct& member) { return players.count(member.upid) != 0; }),
        members.end());
    m_logger->debug("  Removed players from bundle. Number of bundle members: " + std::to_string(members.size()));
    // Members go in as they are: one that is itself a bundle is not expanded further.
    for (const HProduct& member : members)
        appendOnce(list, member.upid);
    return ZEL::PA::ERROR_NO_ERROR;
}

// Asks the PAL directly and not through product, so that a missing product writes no warning. Any
// error code reads as false, including the one given while the engine API is not ready.
bool EasyPAL::exists(SNPID snpid)
{
    HProduct handle;
    return m_pal->getProduct(snpid, handle, 2) == ZEL::PA::ERROR_NO_ERROR;
}

bool EasyPAL::exists(const UPID& upid)
{
    HProduct handle;
    return m_pal->getProduct(upid, handle) == ZEL::PA::ERROR_NO_ERROR;
}

// Appends the UPIDs of the handles found, superseded products included, to whatever the caller's
// vector already holds. On an error nothing is appended.
eError EasyPAL::getRelevantProducts(std::vector<UPID>& products)
{
    std::vector<HProduct> handles;
    const eError result =
        logged(m_pal->getRelevantProducts(11, zel::commons::VersionNumber(), handles, true), "PAL getRelevantProducts error");
    if (result == ZEL::PA::ERROR_NO_ERROR)
        for (const HProduct& handle : handles)
            products.push_back(handle.upid);
    return result;
}

eError EasyPAL::getDownloadDir(std::string& folder)
{
    std::string value;
    const eError result = logged(m_pal->getDownloadDir(value), "PAL getDownloadDir error");
    if (result == ZEL::PA::ERROR_NO_ERROR)
        folder = value;
    return result;
}

eError EasyPAL::setDownloadDir(const std::string& folder)
{
    return logged(m_pal->setDownloadDir(folder), "PAL setDownloadDir error");
}

eError EasyPAL::getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url)
{
    std::string value;
    const eError result = logged(m_pal->getMetalinkUrl(download, value), "PAL getMetalinkUrl error");
    if (result == ZEL::PA::ERROR_NO_ERROR)
        url = value;
    return result;
}

eError EasyPAL::getDownloadTargetFile(const zel::commons::DownloadID& download, std::string& name)
{
    std::vector<ZEL::PA::DownloadFileSetInfo> fileSets;
    eError result = logged(m_pal->getFileSetInfos(download, fileSets), "PAL getFileSetInfos error");
    // A successful answer without file sets becomes an error here, because front() on an empty
    // vector is undefined. With several sets, only the first one's target file is used.
    if (result == ZEL::PA::ERROR_NO_ERROR && fileSets.empty())
        result = ZEL::PA::ERROR_INVALID_REQUEST;
    if (result == ZEL::PA::ERROR_NO_ERROR)
        name = fileSets.front().targetFile;
    return result;
}

eError EasyPAL::setProxySettings(const std::string& host, std::int32_t port, bool persist)
{
    return logged(m_pal->setProxySettings(host, port, persist), "PAL setProxySettings error");
}

// The warning carries this method's name, although the engine operation behind it is
// updateUpdateDB.
eError EasyPAL::parseAndAddDownloadMetadata(const std::string& json)
{
    return logged(m_pal->updateUpdateDB(json), "PAL parseAndAddDownloadMetadata error");
}

// The caller's list goes straight to the engine, with no local copy in between, so what it holds
// after an error depends on the engine call.
eError EasyPAL::getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, ZEL::PA::HUpdateInfoList& updates)
{
    return logged(m_pal->getAvailableDownloads(kind, installed, updates), "PAL getAvailableDownloads error");
}

eError EasyPAL::getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates)
{
    return logged(m_pal->getAvailableDownloads(kind, updates), "PAL getAvailableDownloads error");
}

eError EasyPAL::checkProductLocation(SNPID snpid, const std::string& path, std::int32_t& state)
{
    return logged(m_pal->checkProductLocation(snpid, path, state), "PAL checkProductLocation error");
}

eError EasyPAL::checkProductLocation(const UPID& upid, const std::string& path, std::int32_t& state)
{
    return logged(m_pal->checkProductLocation(upid, path, state), "PAL checkProductLocation error");
}

eError EasyPAL::addProduct(SNPID snpid, const std::string& path)
{
    // The engine hands back a handle for the added product; it is dropped here, and the caller who
    // needs the product looks it up again by its id.
    HProduct handle;
    return logged(m_pal->addProduct(snpid, path, handle), "PAL addProduct error for snpid " + idText(snpid));
}

// Runs the getters as a chain in which each step starts only if the one before succeeded, so the
// first error is the one reported and it is logged once, at the end. The id comes first because
// the size request needs it, and the handle's communicator is reached only after its own getters
// have answered.
eError EasyPAL::getUpdateInfo(const ZEL::PA::HUpdateInfo& update, PALUpdateInfo& info)
{
    PALUpdateInfo made;
    // 14 for an empty handle, a null id or a communicator that is gone.
    eError result = update.getId(made.downloadId);
    if (result == ZEL::PA::ERROR_NO_ERROR)
        result = update.getTitle(made.title);
    if (result == ZEL::PA::ERROR_NO_ERROR)
        result = update.getUPID(made.upid);
    if (result == ZEL::PA::ERROR_NO_ERROR)
        result = update.getVersion(made.version);
    // The handle has no getter of the size: its communicator's slot answers it.
    if (result == ZEL::PA::ERROR_NO_ERROR)
        result = update.impl()->communicator->updateGetSize(made.downloadId, made.size);
    if (logged(result, "PAL getUpdateInfo error") != ZEL::PA::ERROR_NO_ERROR)
        return result;
    info = made;
    return ZEL::PA::ERROR_NO_ERROR;
}

} // namespace zel::cloud::client
