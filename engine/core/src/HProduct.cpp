/*
 * Lets a product handle answer questions by passing them on to the engine object that owns it.
 * Each method calls the owner's method of the same name with the handle's upid in front of its own
 * arguments and returns that result unchanged. A handle without an owner answers
 * ERROR_INVALID_HNDL and leaves the output arguments alone.
 */
#include "engine/StaticCommunicator.h"

#include <oslayer/Unicode.h>

namespace ZEL::PA {

namespace {

// The engine's paths are narrow UTF-8 texts.
std::string narrow(const std::wstring& text)
{
    std::string out;
    // The result can be longer than the text: U+00FC adds the two bytes C3 BC, an ASCII letter
    // one.
    for (wchar_t c : text)
        zel::os::appendUtf8(out, char32_t(c));
    return out;
}

} // namespace

// Expands to the whole return statement, so it must be the last thing in a body. The owner is
// tested first, and without one the call's arguments are not evaluated either.
#define ZEL_HPRODUCT_CALL(call) return owner == nullptr ? ERROR_INVALID_HNDL : owner->call

// The name inside the macro is looked up in the owner, so this does not call itself.
eError HProduct::productGetProductName(std::string& name) const
{
    ZEL_HPRODUCT_CALL(productGetProductName(upid, name));
}
eError HProduct::productGetFlavourName(SNPID flavour, std::string& name) const { ZEL_HPRODUCT_CALL(productGetFlavourName(upid, flavour, name)); }
eError HProduct::productGetDisplayName(std::string& name) const { ZEL_HPRODUCT_CALL(productGetDisplayName(upid, name)); }
eError HProduct::productGetInternalName(std::string& name) const { ZEL_HPRODUCT_CALL(productGetInternalName(upid, name)); }
eError HProduct::productGetType(std::int32_t& type) const { ZEL_HPRODUCT_CALL(productGetType(upid, type)); }
eError HProduct::productGetPoweredBy(std::int32_t& family) const { ZEL_HPRODUCT_CALL(productGetPoweredBy(upid, family)); }
eError HProduct::productGetSNPID(SNPID& snpid) const { ZEL_HPRODUCT_CALL(productGetSNPID(upid, snpid)); }
eError HProduct::productGetRegistryKey(std::string& key) const { ZEL_HPRODUCT_CALL(productGetRegistryKey(upid, key)); }
eError HProduct::productIsBundle(bool& bundle) const { ZEL_HPRODUCT_CALL(productIsBundle(upid, bundle)); }
eError HProduct::productGetCompany(std::string& company) const { ZEL_HPRODUCT_CALL(productGetCompany(upid, company)); }
eError HProduct::productGetVendor(std::string& vendor) const { ZEL_HPRODUCT_CALL(productGetVendor(upid, vendor)); }
eError HProduct::productGetWebsite(std::string& website) const { ZEL_HPRODUCT_CALL(productGetWebsite(upid, website)); }
eError HProduct::productGetBinaryName(std::int32_t target, std::string& name) const { ZEL_HPRODUCT_CALL(productGetBinaryName(upid, target, name)); }
eError HProduct::productGetInstallDir(std::int32_t target, std::string& folder) const { ZEL_HPRODUCT_CALL(productGetInstallDir(upid, target, folder)); }
eError HProduct::productGetContentDir(std::string& folder) const { ZEL_HPRODUCT_CALL(productGetContentDir(upid, folder)); }
eError HProduct::productGetInstalledVersion(std::int32_t target, zel::commons::VersionNumber& version) const { ZEL_HPRODUCT_CALL(productGetInstalledVersion(upid, target, version)); }
// The members come back as handles, so they can be asked through these same methods.
eError HProduct::productGetBundleMembers(std::vector<HProduct>& members) const { ZEL_HPRODUCT_CALL(productGetBundleMembers(upid, members)); }
// The setters are const because they change data at the owner, not the handle. The converted text
// is a temporary that lives until the owner's call has returned.
eError HProduct::productSetInstallDir(std::int32_t target, const std::wstring& folder) const { ZEL_HPRODUCT_CALL(productSetInstallDir(upid, target, narrow(folder))); }
eError HProduct::productSetContentDir(const std::wstring& folder) const { ZEL_HPRODUCT_CALL(productSetContentDir(upid, narrow(folder))); }

#undef ZEL_HPRODUCT_CALL

} // namespace ZEL::PA
