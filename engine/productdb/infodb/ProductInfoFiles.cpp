// Writing a record back as a product-info file of its own.
#include "productdb/infodb/ProductInfoDB.h"

#include <gp/DirectoryIterator.h>
#include <gp/FileStorage.h>
#include <gp/FileType.h>
#include <oslayer/DirectoryListing.h>
#include <oslayer/Files.h>
#include <zelxml/Document.h>
#include <zelxml/Nodes.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <stdexcept>

namespace ZEL::PX3 {

namespace {

const char* const stagingPrefix = ".px3-store-";

// A record's Name (from install media, among others) as a plain file name: no separators, no
// drive, no characters Windows refuses, no leading dots (hidden) and no trailing dots or blanks.
std::string safeFileName(const std::string& name, const zel::commons::UPID& upid)
{
    std::string safe;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string("\\/:*?\"<>|").find(c) != std::string::npos)
            continue;
        safe.push_back(c);
    }
    const std::size_t first = safe.find_first_not_of('.');
    safe.erase(0, first == std::string::npos ? safe.size() : first);
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' '))
        safe.pop_back();
    if (safe.find_first_not_of(' ') == std::string::npos)
        safe = upid.toString();
    return safe;
}

// Staging files a crashed store left behind (hidden, so the loader never reads them) go once they
// are old enough not to belong to a store that is still running in another process.
void removeStaleStagingFiles(const ZEL::GP::Path& folder)
{
    auto listing = zel::os::DirectoryListing::open(folder.getDirectory());
    if (!listing)
        return;
    const auto now = boost::posix_time::second_clock::universal_time();
    zel::os::FindEntry entry;
    while (listing->next(entry)) {
        if (entry.name.rfind(stagingPrefix, 0) != 0)
            continue;
        ZEL::GP::Path stale(folder.getDirectory());
        stale.setFileName(entry.name);
        ZEL::GP::FileInformation information;
        if (stale.fileInfo(information) && !information.modified.is_special() && now - information.modified > boost::posix_time::minutes(1))
            stale.remove();
    }
}

} // namespace

bool ProductInfoDB::writeProductInfoFile(const ZEL::GP::Path& target, const ProductInfo& record)
{
    log("ProductInfoDB::writeProductInfoFile " + target.fullText, 5);
    zelxml::Document document;
    if (!document.create("ProductHints"))
        return false;
    xercesc::DOMElement* root = nullptr;
    document.element(root, -1);
    zelxml::setAttribute(root, "spec", zel::commons::VersionNumber::fromString("1.0.16").toString(3));
    xercesc::DOMElement* product = nullptr;
    zelxml::createChildElement(root, "Product", nullptr, product);
    if (!product)
        return false;
    record.writeXml(product);
    std::vector<std::uint8_t> bytes;
    if (!zelxml::serialize(document, bytes))
        return false;
    ZEL::GP::Path xmlFile = target;
    xmlFile.setFileType(ZEL::GP::FileType::byIndex(15)); // the XML file type
    ZEL::GP::FileStorage file;
    if (!file.open(xmlFile, 2, 0))
        return false;
    const bool written = file.write(bytes.data(), bytes.size()) == bytes.size();
    file.flush();
    file.close();
    return written;
}

bool ProductInfoDB::storeProductInfoFile(const ProductInfo& record)
{
    ZEL::GP::Path folder;
    if (!m_engine.getPath(2, folder)) {
        log("Could not retrieve PX file location", 1);
        return false;
    }
    folder.createDirectories(true);
    removeStaleStagingFiles(folder);

    // The document goes to a hidden file beside its target and is renamed onto a free name in one
    // step, so a crash never leaves a truncated file under a name the loader reads.
    ZEL::GP::Path staging(folder.getDirectory());
    std::string stagingName;
    try {
        stagingName = stagingPrefix + zel::commons::UPID::random().toString() + ".tmp";
    } catch (const std::exception&) {
        log("Could not write temporary output file", 1);
        return false;
    }
    staging.setFileName(stagingName);
    if (!zel::os::createNewFile(staging.fullText) || !writeProductInfoFile(staging, record)) {
        staging.remove();
        log("Could not write temporary output file", 1);
        return false;
    }

    const std::string base = safeFileName(record.Name, record.UPID);
    for (unsigned counter = 0; counter < 100000; ++counter) {
        const std::string fileName = (counter == 0 ? base : base + " " + std::to_string(counter)) + ".xml";
        ZEL::GP::Path target(folder.getDirectory());
        target.setFileName(fileName);
        // The name must stay a plain name directly in the folder.
        if (target.getDirectory() != folder.getDirectory() || target.getName() != fileName)
            break;
        if (target.exists())
            continue;
        if (staging.moveTo(target))
            return true;
        if (!target.exists())
            break; // not a name race: the move itself failed
    }
    staging.remove();
    return false;
}

} // namespace ZEL::PX3
