/*
 * Answers questions about product categories from a table that is opened on first use and then
 * kept in m_categoryCache. Each of the four question methods passes a small lambda to
 * askCategories, which checks the device type, takes m_categoryMutex, opens the table through
 * openCategoryCache when there is none yet and then runs the lambda on it.
 */
#include "engine/CategoryDB.h"
#include "engine/Engine.h"
#include "engine/ResourceManager.h"

namespace ZEL::PX3 {

using ZEL::PA::eError;

// Takes no lock itself but writes m_categoryCache, so callers hold m_categoryMutex, as
// askCategories does. On failure the cache stays as it was, and the next question tries again.
bool Engine::openCategoryCache()
{
    log("Engine::openCategoryCache", 4);
    const std::shared_ptr<ResourceManager> resources = m_resourceManager;
    std::string file;
    if (!resources || resources->getResource("database", "pal", "categories", file, false) != ZEL::PA::ERROR_NO_ERROR)
        return false;
    m_categoryCache = std::make_shared<JSONDistDBCategoryCache>(resources->commonFolder(), file);
    return true;
}

namespace {

// The device type's text, the category table (made when missing) and the question, under the
// category mutex: two first questions at once build the table once.
template <class Ask>
eError askCategories(std::mutex& mutex, std::shared_ptr<JSONDistDBCategoryCache>& cache, Engine& engine,
    std::int32_t deviceType, Ask ask)
{
    // An unknown device type is refused here, before the mutex is taken or the table opened.
    std::string typeName;
    if (!categoryDeviceTypeName(deviceType, typeName))
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(mutex);
    // `cache` refers to m_categoryCache itself, so a successful openCategoryCache fills it and the
    // dereference below is valid.
    if (!cache && !engine.openCategoryCache())
        return ZEL::PA::ERROR_OPERATION_FAILED;
    // The question runs with the mutex still held, so it must not ask the engine another category
    // question: std::mutex cannot be locked twice by one thread.
    return ask(*cache, typeName);
}

} // namespace

eError Engine::getProductCategories(const std::string& product, std::int32_t deviceType,
    std::vector<std::string>& categories)
{
    log("Engine::getProductCategories", 4);
    return askCategories(m_categoryMutex, m_categoryCache, *this, deviceType,
        [&](JSONDistDBCategoryCache& cache, const std::string& type) {
            return cache.productCategories(product, type, categories);
        });
}

eError Engine::getDeviceTypeCategories(std::int32_t deviceType, std::vector<std::string>& categories)
{
    log("Engine::getDeviceTypeCategories", 4);
    return askCategories(m_categoryMutex, m_categoryCache, *this, deviceType,
        [&](JSONDistDBCategoryCache& cache, const std::string& type) {
            return cache.deviceTypeCategories(type, categories);
        });
}

eError Engine::getDeviceTypeProducts(std::int32_t deviceType, std::vector<std::string>& products, bool withVendor)
{
    log("Engine::getDeviceTypeProducts", 4);
    return askCategories(m_categoryMutex, m_categoryCache, *this, deviceType,
        [&](JSONDistDBCategoryCache& cache, const std::string& type) {
            return cache.deviceTypeProducts(type, products, withVendor);
        });
}

eError Engine::getCategoryProducts(const std::string& category, std::int32_t deviceType,
    std::vector<std::string>& products, bool withVendor)
{
    log("Engine::getCategoryProducts", 4);
    return askCategories(m_categoryMutex, m_categoryCache, *this, deviceType,
        [&](JSONDistDBCategoryCache& cache, const std::string& type) {
            return cache.categoryProducts(category, type, products, withVendor);
        });
}

} // namespace ZEL::PX3
