// Filling the store from product-info files: product hints, JSON databases and container info parts.
#include "productdb/infodb/ProductInfoDB.h"

#include "productdb/values/TextCase.h"
#include "productdb/values/XmlElements.h"

#include <gp/DirectoryIterator.h>
#include <gp/FileContainerStorage.h>
#include <gp/FileInformation.h>
#include <gp/FileType.h>
#include <gp/StreamDigest.h>
#include <gp/Text.h>
#include <zelxml/Document.h>
#include <zelxml/Nodes.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <memory>
#include <stdexcept>

namespace ZEL::PX3 {

using zel::commons::VersionNumber;

namespace {

// The XML file type of the platform library's registry.
constexpr int xmlFileTypeSlot = 15;

// Answers not-a-date-time when the file information cannot be read, the same value a fresh
// InfoFileState starts with.
boost::posix_time::ptime lastWriteTime(const ZEL::GP::Path& file)
{
    ZEL::GP::FileInformation information;
    return file.fileInfo(information) ? information.modified : boost::posix_time::ptime();
}

// The part after the last dot in lower case: "Hints.v2.XML" gives "xml". A name without a dot
// starts the cut at its own end and gives an empty text, which matches no reader.
std::string extensionOf(const ZEL::GP::Path& file)
{
    return lowerCaseCopy(file.getName().substr(file.getName().rfind('.') == std::string::npos ? file.getName().size()
                                                                                              : file.getName().rfind('.') + 1));
}

// "YYYY-MM-DD HH:MM:SS" with every field in its range, read by hand: a database primes one file
// state per file with such a time. False for any other text.
bool readPlainDatabaseTime(const std::string& text, boost::posix_time::ptime& out)
{
    // In the shape a 'd' stands for one digit and every other character for itself. sizeof counts
    // the closing zero too, hence the minus one: the text must be exactly 19 characters long.
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != sizeof shape - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i])
            return false;
    // Needs no check of its own, because the shape test has already proved digits at these
    // positions. "2024" builds up as 2, 20, 202, 2024.
    const auto number = [&text](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
    // Boost's Gregorian calendar starts in the year 1400, and its date constructor throws below
    // that. The month has to be proved here too, before it is used to ask for the length of that
    // month.
    if (year < 1400 || month < 1 || month > 12 || day < 1 || hours > 23 || minutes > 59 || seconds > 59)
        return false;
    // Leap years count: 2024-02-29 passes, while 2023-02-29 is refused because that month ends on
    // the 28th.
    if (day > boost::gregorian::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year), static_cast<unsigned short>(month)))
        return false;
    out = boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month), static_cast<unsigned short>(day)),
        boost::posix_time::time_duration(hours, minutes, seconds));
    return true;
}

// "YYYY-MM-DD HH:MM:SS"; throws on a text that is no date and time.
boost::posix_time::ptime parseDatabaseTime(const std::string& text)
{
    boost::posix_time::ptime plain;
    // The quick reader takes the usual form. A text it refuses still gets a try with Boost's more
    // lenient parsers, which throw on fields out of range.
    if (readPlainDatabaseTime(text, plain))
        return plain;
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos)
        throw std::invalid_argument("no time of day");
    const auto date = boost::gregorian::from_simple_string(text.substr(0, blank));
    const auto time = boost::posix_time::duration_from_string(text.substr(blank + 1));
    return boost::posix_time::ptime(date, time);
}

} // namespace

// Tries the folder of kind 11 first and falls back to the shared folders of kinds 2 and 3. The
// answer is true in either case, so it does not tell a caller whether a record was loaded.
bool ProductInfoDB::loadProductInfoDB(const std::string& reason)
{
    log("ProductInfoDB::loadProductInfoDB " + reason, 5);
    ZEL::GP::Path folder;
    // The order of the conditions matters: loading the folder is what can set hintsFileSeen, so
    // the flag is tested last. Files skipped as unchanged count as read, so a repeated load also
    // ends here. Without a hints file seen, the shared folders are loaded in addition.
    if (m_engine.getPath(11, folder) && folder.directoryExists() && loadProductInfosFromDirectory(folder, 1) && hintsFileSeen)
        return true;
    for (int kind : {2, 3}) {
        ZEL::GP::Path shared;
        if (m_engine.getPath(kind, shared))
            loadProductInfosFromDirectory(shared, 1);
    }
    return true;
}

// True when at least one file was read, or was skipped as known in mode 1. A missing folder, or
// one where no file could be read, gives false.
bool ProductInfoDB::loadProductInfosFromDirectory(const ZEL::GP::Path& folder, int mode)
{
    if (logs(5))
        log("ProductInfoDB::loadProductInfosFromDirectory: " + folder.fullText, 5);
    if (!folder.directoryExists())
        return false;
    bool read = false;
    ZEL::GP::DirectoryIterator walk(ZEL::GP::FileType::byIndex(xmlFileTypeSlot), folder, 0);
    ZEL::GP::Path file;
    while (walk.next(file)) {
        // A file that fails is passed over and the walk goes on, so one broken file does not keep
        // the others from loading.
        if (!readProductInfo(file, mode))
            continue;
        read = true;
        const std::string name = file.getName();
        // The names are compared with their exact case. The flag is also set for a file that was
        // only recognised as unchanged, and nothing in the loading code resets it.
        if (name == "ProductHints.xml" || name == "Orvane.xml")
            hintsFileSeen = true;
    }
    return read;
}

// Picks the reader by file extension. True means that the file was read or, in mode 1, that it was
// already known.
bool ProductInfoDB::readProductInfo(const ZEL::GP::Path& file, int mode)
{
    if (logs(5))
        log("ProductInfoDB::readProductInfo - File: " + file.fullText, 5);
    // The check takes the file's last-write time; the records read from the file carry that time.
    boost::posix_time::ptime modified;
    // checkFileInfo stands first so that it runs in both modes: it fills `modified` and brings the
    // file state up to date. Only mode 1 lets its answer skip the reading; mode 0 reads the file
    // regardless.
    if (checkFileInfo(file, modified) && mode == 1) {
        if (logs(6))
            log("Update mode - info file already known", 6);
        return true;
    }
    const std::string extension = extensionOf(file);
    // No reader throws, yet one broken file must never end a load: whatever escapes is that file's
    // failure, and what was stored before stays.
    const auto read = [&]() -> bool {
        try {
            if (extension == "xml") {
                zelxml::Document document;
                xercesc::DOMElement* root = nullptr;
                // A document that does not parse (malformed, hostile, truncated) leaves none.
                if (!zelxml::loadFromFile(document, file) || !document.element(root, -1) || !root) {
                    log("could not open info xml file!", 1);
                    return false;
                }
                return readProductInfoXml(document, modified, nullptr, false, false);
            }
            if (extension == "json" || extension == "db") {
                JSON::ObjectBase* root = nullptr;
                const bool parsed = JSON::parseFile(root, file);
                // Takes ownership before the result is tested, so the parsed tree is freed on
                // every way out, including an exception from the reader below.
                std::unique_ptr<JSON::ObjectBase> owned(root);
                if (!parsed || !root) {
                    log("could not open info json file!", 1);
                    return false;
                }
                // A root that is not an object, such as a bare array, falls through to the common
                // failure message.
                if (const auto* object = dynamic_cast<const JSON::Object*>(root))
                    return readProductInfoJson(*object);
            }
        } catch (const std::exception&) {
        }
        // Reached by an unknown extension, by a JSON root of the wrong kind and by every caught
        // exception.
        log("not a valid product info file!", 1);
        return false;
    };
    if (read())
        return true;
    // A file that did not read is not known: kept, it would count as read at the next load in
    // update mode, and a broken hints file would end every later standard load early.
    m_fileStates.erase(file.fullText);
    return false;
}

bool ProductInfoDB::checkFileInfo(const ZEL::GP::Path& file)
{
    boost::posix_time::ptime modified;
    return checkFileInfo(file, modified);
}

// True means unchanged, by time or by MD5. The call also records what it finds: an unknown file
// gets a state, and a changed one has its time and MD5 replaced, so asking twice about a changed
// file answers false and then true.
bool ProductInfoDB::checkFileInfo(const ZEL::GP::Path& file, boost::posix_time::ptime& modified)
{
    // Asked once per file at every load: the fixed texts are made only when their level is logged.
    const bool detailed = logs(7);
    auto found = m_fileStates.find(file.fullText);
    if (found == m_fileStates.end()) {
        if (detailed)
            log("Product info file unknown", 7);
        found = m_fileStates.emplace(file.fullText, InfoFileState()).first;
    }
    InfoFileState& state = found->second;
    modified = lastWriteTime(file);
    // An equal time settles the matter without opening the file, so the costly checksum is made
    // only when the time differs.
    if (modified == state.lastWrite) {
        if (detailed)
            log("Known info file w/ unchanged timestamp", 7);
        return true;
    }
    // Stored before the checksum is compared: a file that was touched but holds the same content
    // costs one checksum now and matches by time at the next check.
    state.lastWrite = modified;
    const std::string md5 = ZEL::GP::fileChecksum(file, 1);
    // The test for empty keeps a failed checksum from matching the empty MD5 of a file that was
    // never read.
    if (!md5.empty() && md5 == state.md5) {
        if (detailed)
            log("Known info file w/ unchanged md5", 7);
        return true;
    }
    if (detailed)
        log("Updating file info", 7);
    // At this point the new state is kept although the content has not been read yet;
    // readProductInfo takes it out again when the reading fails.
    state.md5 = md5;
    return false;
}

// Accepts a document whose root is "ProductHints" with at least one "Product" child. The version
// and spec attributes are only logged, never checked.
bool ProductInfoDB::readProductHintsHeader(const zelxml::Document& document)
{
    xercesc::DOMElement* root = nullptr;
    if (!document.element(root, -1) || !root) {
        log("not a valid xml file!", 1);
        return false;
    }
    if (!zelxml::nameEquals(root, "ProductHints")) {
        log("invalid product hints file!", 1);
        return false;
    }
    if (logs(8)) {
        std::string version = "not set";
        std::string spec = "not set";
        zelxml::attributeValue(root, "version", version);
        zelxml::attributeValue(root, "spec", spec);
        log("Product hint file version:" + version, 8);
        log("Product hint spec version:" + spec, 8);
    }
    if (firstChildElement(root, "Product"))
        return true;
    log("invalid product hints file!", 1);
    return false;
}

// Both bounds are inclusive and a missing attribute sets no bound: with a minimum and a maximum of
// 2.5.0, engine 2.5.0 passes and 2.5.1 does not.
bool ProductInfoDB::checkEngineVersion(const xercesc::DOMElement* element)
{
    std::string text;
    if (zelxml::attributeValue(element, "minPXVersion", text) && m_engine.engineVersion() < VersionNumber::fromString(ZEL::GP::stripNonAscii(text))) {
        log("Engine version smaller than minimum required for hint!", 6);
        return false;
    }
    if (zelxml::attributeValue(element, "maxPXVersion", text) && m_engine.engineVersion() > VersionNumber::fromString(ZEL::GP::stripNonAscii(text))) {
        log("Engine version greater than maximum allowed for hint!", 6);
        return false;
    }
    return true;
}

// Stores each acceptable Product element as a record. Elements that are refused are skipped and do
// not turn the answer to false; that takes a bad header, an exhausted pool or a monolith record of
// the wrong type.
bool ProductInfoDB::readProductInfoXml(const zelxml::Document& document, const boost::posix_time::ptime& fileTime,
    ProductInfo** out, bool monolith, bool writeFile)
{
    if (!readProductHintsHeader(document))
        return false;
    xercesc::DOMElement* root = nullptr;
    document.element(root, -1);
    bool taken = false;
    for (const auto* element = firstChildElement(root, "Product"); element; element = nextSiblingElement(element, "Product")) {
        if (!checkEngineVersion(element))
            continue;
        // A monolith supplies one record. A second element that suits the engine version ends the
        // reading, and the first record stays stored.
        if (monolith && taken) {
            log("More than one valid product info node in monolith file!", 1);
            return true;
        }
        ProductInfo* record = m_pool.allocate();
        if (!record)
            return false;
        if (!record->readXml(element)) {
            log("Could not read product info data", 1);
            // Until addProductInfo takes it over, the record belongs to this loop, so each refusal
            // has to hand it back to the pool.
            m_pool.release(record);
            continue;
        }
        if (!record->verifyChecksum()) {
            log("Invalid checksum (" + record->Name + " - UPID: " + record->UPID.toString() + ")", 1);
            m_pool.release(record);
            continue;
        }
        // Nothing has been stored when this gives up, because a monolith with a record already
        // taken has left the loop above.
        if (monolith && record->Type != 4) {
            m_pool.release(record);
            return false;
        }
        taken = true;
        // Set before the record is handed over, since addProductInfo may merge it into a stored
        // one or refuse it.
        record->Timestamp = fileTime;
        addProductInfo(record, writeFile);
        // addProductInfo has changed `record` by now: it is the stored object, or null after a
        // refusal. With several elements the caller gets the outcome of the last one handed over.
        if (out)
            *out = record;
    }
    return true;
}

// Reads two layouts: a database with a "ProductInfos" array, or an object that is itself one
// record.
bool ProductInfoDB::readProductInfoJson(const JSON::Object& object)
{
    // Reads one record and either hands it to the store or returns it to the pool. A failure is
    // logged and ends only that record.
    auto readRecord = [this](const JSON::Object& recordObject) {
        ProductInfo* record = m_pool.allocate();
        if (!record)
            return;
        if (record->readJson(recordObject)) {
            addProductInfo(record, false);
        } else {
            log("Could not read product info data", 1);
            m_pool.release(record);
        }
    };
    std::shared_ptr<JSON::Array> records;
    if (!object.getArray("ProductInfos", records) || !records) {
        readRecord(object);
        return true;
    }
    std::string timestamp;
    // Called only for its exception, the value being dropped. It comes before the first record is
    // read, so a database refused here has added nothing to the store.
    if (object.getString("Timestamp", timestamp))
        parseDatabaseTime(timestamp); // a database whose time does not read is no database
    else
        log("No timestamp in db", 1);
    for (std::size_t i = 0; i < records->size(); ++i) {
        std::shared_ptr<JSON::Object> recordObject;
        if (records->getObject(i, recordObject) && recordObject)
            readRecord(*recordObject);
        else
            log("Invalid product info in JSON file", 1);
    }
    std::shared_ptr<JSON::Array> fileInfos;
    // The listed states prime m_fileStates, so that a later load in mode 1 can skip a listed file
    // whose time or MD5 still matches.
    if (object.getArray("FileInfos", fileInfos) && fileInfos)
        for (std::size_t i = 0; i < fileInfos->size(); ++i) {
            std::shared_ptr<JSON::Object> info;
            std::string name, time, md5;
            if (!fileInfos->getObject(i, info) || !info || !info->getString("FileName", name) || !info->getString("Timestamp", time) || !info->getString("MD5", md5)) {
                log("Invalid file info in JSON file", 1);
                continue;
            }
            // The states are looked up by a path's full text, so the separators have to be
            // backslashes: "C:/px/a.xml" becomes "C:\px\a.xml".
            ZEL::GP::replaceCharInPlace(name, '/', '\\');
            // A time that does not parse throws out of this method. The records added above stay
            // stored, while readProductInfo reports the file as failed and forgets its state.
            const auto lastWrite = parseDatabaseTime(time);
            // try_emplace leaves an existing entry alone: a state taken from the disk earlier wins
            // over the database, and of two entries with the same name the first counts.
            m_fileStates.try_emplace(std::move(name), InfoFileState{lastWrite, std::move(md5)});
        }
    return true;
}

// Fetches the info document and the version of a container without storing a record. The version
// comes from the storage's name, not from the document.
bool ProductInfoDB::readMonolithInfo(const ZEL::GP::Path& container, zelxml::Document& document, VersionNumber& version)
{
    ZEL::GP::FileContainerStorage storage;
    if (!storage.open(container, 1)) {
        log("could not open monolith file!", 1);
        return false;
    }
    std::vector<std::uint8_t> metadata;
    if (!storage.readMetadata(metadata, true)) {
        log("could not read info part of monolith file!", 1);
        return false;
    }
    while (!metadata.empty() && metadata.back() == 0)
        metadata.pop_back(); // zero bytes after the document's end
    document.parse(metadata);
    xercesc::DOMElement* root = nullptr;
    // A document that failed to parse shows up here as one without a root.
    if (!document.element(root, -1) || !root) {
        log("error parsing info part of monolith file!", 1);
        return false;
    }
    version = VersionNumber::fromString(ZEL::GP::stripNonAscii(storage.name()));
    // A missing version is logged but is no failure; the caller receives a null version and has to
    // expect one.
    if (version.isNull())
        log("no valid version info in monolith file!", 2);
    return true;
}

} // namespace ZEL::PX3
