// Product pictures: decoded from the records' image sources, cached under process-wide ids.
#include "productdb/products/ProductDB.h"

#include <gp/MemoryStream.h>
#include <gp/Picture.h>

#include <atomic>
#include <new>

namespace ZEL::PX3 {

using ZEL::UIA::Picture;

namespace {

// Image names come from product-info records, which anyone can write: "icons\" + name must
// stay inside the icons folder, so no drive, no UNC or absolute start and no ".." step.
bool isIconName(const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("\\/<", start);
        const std::size_t stop = end == std::string::npos ? name.size() : end;
        // Each step between separators is compared whole, so "a\..\b" is refused while "a..b"
        // passes. A name that ends in a separator leaves start equal to the size, which compare
        // accepts as an empty last step.
        if (name.compare(start, stop - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

std::uint32_t ProductDB::nextImageId()
{
    // Counting starts at 1 because 0 stands for "no image" in the loaders and in a product's
    // stored ids. The counter is static and atomic, so database objects and threads draw from one
    // sequence.
    static std::atomic<std::uint32_t> next{1};
    return next++;
}

// A stored id of 0 means nothing was resolved yet, so the sources are tried, and tried again on
// the next call if they fail. A stored id that is missing from the cache gives null without a new
// attempt.
ProductDB::PictureRef ProductDB::getProductImage(Product* product, int kind)
{
    if (!product)
        return nullptr;
    const std::uint32_t id = product->getImageId(kind);
    return id == 0 ? resolveProductImage(product, kind) : findCachedImage(id);
}

ProductDB::PictureRef ProductDB::findCachedImage(std::uint32_t id) const
{
    const auto found = m_imageCache.find(id);
    return found == m_imageCache.end() ? nullptr : found->second;
}

ProductDB::PictureRef ProductDB::resolveProductImage(Product* product, int kind)
{
    if (!product || !product->record || kind < 0 || kind > 2)
        return nullptr;
    // A failed load returns 0, which is never a cache key, so the look-up below also serves as the
    // error check.
    const std::uint32_t own = loadImage(product->getImageSource(kind), kind);
    if (PictureRef picture = findCachedImage(own)) {
        product->setImageId(kind, own);
        return picture;
    }
    // A type 4 record without a usable picture of its own borrows the one of the application named
    // by PoweredBy. That covers kinds 0 and 1 only; kind 2 has no such fallback.
    const ProductInfo& record = *product->record;
    if ((kind == 0 || kind == 1) && record.Type == 4 && record.PoweredBy != 0) {
        if (const ProductInfo* application = productInfoDB->findAuthApp(record.PoweredBy, 0)) {
            const std::uint32_t id = loadImage(kind == 0 ? application->Icon : application->Header, kind);
            if (PictureRef picture = findCachedImage(id)) {
                // The product keeps the application's image id, so later calls go straight to the
                // cache.
                product->setImageId(kind, id);
                return picture;
            }
        } else {
            log("Could not load icon (type " + std::to_string(kind) + ") for " + record.InternalName, 1);
        }
    }
    return nullptr;
}

std::uint32_t ProductDB::loadImage(const ImageSource& source, int)
{
    switch (source.kind()) {
    case ImageSource::FilePath:
        return loadImageFile(source.text());
    case ImageSource::InlineBytes:
        return loadImageData(source.bytes());
    default:
        return 0;
    }
}

std::uint32_t ProductDB::loadImageFile(const std::string& name)
{
    // Only successful loads are remembered by name, so a file that failed is looked for again at
    // the next request.
    const auto known = m_imageNames.find(name);
    if (known != m_imageNames.end())
        return known->second;
    if (!isIconName(name)) {
        log("Could not load image from file " + name, 6);
        return 0;
    }
    auto picture = std::make_shared<Picture>();
    std::vector<ZEL::GP::Path> folders;
    for (std::int32_t kind : {2, 3}) {
        ZEL::GP::Path folder;
        if (productInfoDB->engine().getPath(kind, folder)) {
            folder.setDirectory(folder.getDirectory() + "icons\\");
            folders.push_back(folder);
        }
    }
    if (!picture->loadFromIconFolders(name, folders)) {
        log("Could not load image from file " + name, 6);
        // The client gets the still empty picture to fill. The pointer is borrowed, and a true
        // result is enough for the picture to be cached under the name.
        if (!productInfoDB->engine().notifyNeedImage(picture.get(), name)) {
            log("Client could not load image " + name, 2);
            return 0;
        }
    }
    const std::uint32_t id = nextImageId();
    m_imageCache.emplace(id, std::move(picture));
    m_imageNames.emplace(name, id);
    return id;
}

// Inline bytes have no name to be found by, so equal bytes loaded twice get two pictures and two
// ids. Only the id stored in the product spares a second decoding.
std::uint32_t ProductDB::loadImageData(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return 0;
    auto picture = std::make_shared<Picture>();
    ZEL::GP::MemoryStream stream;
    // The storage only reads from the buffer.
    if (!stream.memoryStorage().open(ZEL::GP::OpenRead, const_cast<std::uint8_t*>(bytes.data()), bytes.size()))
        return 0;
    try {
        if (!picture->loadPng(stream, true))
            return 0;
    } catch (const std::bad_alloc&) {
        // Running out of memory while decoding counts as a picture that can't be loaded and
        // doesn't reach the caller as an exception.
        return 0;
    }
    const std::uint32_t id = nextImageId();
    m_imageCache.emplace(id, std::move(picture));
    return id;
}

} // namespace ZEL::PX3
