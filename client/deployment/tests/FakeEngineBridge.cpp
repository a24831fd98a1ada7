/*
 * Answers engine calls from what a test has stored and keeps a record of the folders and
 * registrations it receives. Setters, queries and recorders share the maps and lists behind one
 * mutex, so a test may read results while another thread still calls in. A query that finds
 * nothing returns an error and leaves the output argument as it was. The two folder calls meet in
 * one helper, while the location check reads a real file from disk.
 */
#include "FakeEngineBridge.h"

#include "oslayer/HostPath.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::cloud::client::test {

void FakeEngineBridge::setProduct(const UPID& upid, const Product& product)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an earlier entry for the same UPID whole, so binaries of the old entry do not
    // survive.
    m_products[upid] = product;
}

void FakeEngineBridge::refuseFolder(std::int32_t target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One entry stands for one failure: adding the same target twice fails its next two folders.
    m_refusedTargets.push_back(target);
}

void FakeEngineBridge::setAddProductResult(eError code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addResult = code;
}

void FakeEngineBridge::setLocationCheckFails(bool fails)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_locationCheckFails = fails;
}

std::vector<FakeEngineBridge::FolderSet> FakeEngineBridge::foldersSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while further calls append.
    return m_foldersSet;
}

std::vector<std::pair<ZEL::PA::SNPID, std::string>> FakeEngineBridge::addedProducts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_added;
}

int FakeEngineBridge::locationChecks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_locationChecks;
}

eError FakeEngineBridge::getProductName(const UPID& upid, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    name = found->second.name;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEngineBridge::getDisplayName(const UPID& upid, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_products.find(upid);
    // An empty display name gives the same error as an unknown product, which lets a test set up a
    // product that has a folder name but nothing to show.
    if (found == m_products.end() || found->second.displayName.empty())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    name = found->second.displayName;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEngineBridge::getProductType(const UPID& upid, std::int32_t& type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    type = found->second.type;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEngineBridge::getBinaryName(const UPID& upid, std::int32_t target, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_products.find(upid);
    // The count() test comes first because at() below would throw for a target without a binary.
    if (found == m_products.end() || !found->second.binaries.count(target))
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    name = found->second.binaries.at(target);
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEngineBridge::setFolder(const UPID& upid, std::int32_t target, const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto refused = std::find(m_refusedTargets.begin(), m_refusedTargets.end(), target);
    if (refused != m_refusedTargets.end()) {
        // The refusal is used up here, so a retry for the same target succeeds. The refused folder
        // is not recorded.
        m_refusedTargets.erase(refused);
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    m_foldersSet.push_back({upid, target, folder});
    return ZEL::PA::ERROR_NO_ERROR;
}

// Takes no lock itself: setFolder() locks, and locking this mutex twice on one thread is not
// allowed.
eError FakeEngineBridge::setContentDir(const UPID& upid, const std::wstring& folder) { return setFolder(upid, 0, folder); }

eError FakeEngineBridge::setInstalledDir(const UPID& upid, std::int32_t target, const std::wstring& folder)
{
    return setFolder(upid, target, folder);
}

eError FakeEngineBridge::checkProductLocation(const UPID& upid, const std::string& path, std::int32_t& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the failure switch is looked at, so failed checks count as well.
    ++m_locationChecks;
    if (m_locationCheckFails)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    const auto host = os::toHostPath(path);
    // A path that has no host form is opened as given.
    std::ifstream file(host.value_or(path));
    std::stringstream text;
    text << file.rdbuf();
    try {
        // 0 means the file names this product, 1 that it names another one. Text that is no UPID
        // makes fromString() throw and ends as 2.
        state = UPID::fromString(text.str()) == upid ? 0 : 1;
    } catch (const std::invalid_argument&) {
        state = 2;
    }
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEngineBridge::addProduct(ZEL::PA::SNPID snpid, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the result is returned, so a refused registration also appears in
    // addedProducts().
    m_added.emplace_back(snpid, path);
    return m_addResult;
}

} // namespace zel::cloud::client::test
