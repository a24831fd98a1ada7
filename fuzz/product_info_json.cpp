// Product-info records in the engine's JSON over hostile documents: readers never throw, and a
// record that was read writes out as an object that prints, parses and reads again.
#include "StartedLibrary.h"

#include <engine/JSON.h>
#include <productdb/records/ProductInfo.h>

#include <memory>
#include <string>

namespace JSON = ZEL::PX3::JSON;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

namespace {

void readRecord(const JSON::Object& object)
{
    try {
        ZEL::PX3::ProductInfo record;
        if (!record.readJson(object))
            return;
        record.computeChecksum();
        JSON::Object written;
        record.writeJson(written);
        std::string text;
        if (!JSON::writeText(written, text))
            return; // a text with a line break, which the dialect cannot say
        JSON::ObjectBase* reparsed = nullptr;
        const bool parsed = JSON::parseText(reparsed, text);
        std::unique_ptr<JSON::ObjectBase> again(reparsed);
        const auto* againObject = dynamic_cast<const JSON::Object*>(again.get());
        fuzz::check(parsed && againObject, "a written record does not parse", text);
        ZEL::PX3::ProductInfo back;
        fuzz::check(back.readJson(*againObject), "a written record does not read again", text);
    } catch (...) {
        fuzz::fail("a record reader or writer threw");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JSON::ObjectBase* root = nullptr;
    if (!JSON::parseBuffer(root, reinterpret_cast<const char*>(data), size) || !root)
        return 0;
    std::unique_ptr<JSON::ObjectBase> tree(root);
    const auto* object = dynamic_cast<const JSON::Object*>(tree.get());
    if (!object)
        return 0;
    readRecord(*object);
    // An info database file lists its records under "ProductInfos".
    std::shared_ptr<JSON::Array> records;
    if (object->getArray("ProductInfos", records) && records) {
        for (std::size_t i = 0; i < records->size() && i < 16; ++i) {
            std::shared_ptr<JSON::Object> record;
            if (records->getObject(i, record) && record)
                readRecord(*record);
        }
    }
    return 0;
}
