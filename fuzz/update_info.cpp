// Update descriptions of the account service over hostile JSON: nothing is thrown, whatever the
// members hold, and the file filter sees only the files of an update it keeps.
#include "StartedLibrary.h"

#include <engine/JSON.h>
#include <productdb/updates/UDM2Parser.h>

#include <memory>
#include <string>

namespace JSON = ZEL::PX3::JSON;

namespace {

// Reads one object twice, without a filter and then with everyOther, and holds the two results
// against each other.
void readEach(const JSON::Object& object)
{
    std::size_t offered = 0;
    std::size_t kept = 0;
    // Accepts the first, third, fifth file and so on. The && leaves kept alone on a refusal, and
    // ++kept is non-zero, hence true: five files offered give kept = 3.
    const auto everyOther = [&](const ZEL::PA::DownloadFileSetInfo&) { return (offered++ % 2) == 0 && ++kept; };
    try {
        const auto all = ZEL::PX3::readUpdateInfo(object, {});
        const auto some = ZEL::PX3::readUpdateInfo(object, everyOther);
        fuzz::check(all.has_value() == some.has_value(), "the file filter decides whether an update is read");
        if (some) {
            // An upper bound, not an exact count: with kept = 3, two files pass and four fail.
            fuzz::check(some->files.size() <= kept, "an update keeps a file its filter refused");
            std::uint64_t sum = 0;
            // An addition that wraps comes out below sum, which is then held at UINT64_MAX, so
            // totalSize has to saturate too.
            for (const auto& file : some->files)
                sum = sum + file.size < sum ? UINT64_MAX : sum + file.size;
            fuzz::check(some->totalSize == sum, "the total size is not the sum of the kept files");
        }
    } catch (...) {
        fuzz::fail("readUpdateInfo threw");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JSON::ObjectBase* root = nullptr;
    if (!JSON::parseBuffer(root, reinterpret_cast<const char*>(data), size) || !root)
        return 0;
    // Owns the tree from here on, so it is freed on return whatever kind of root it has.
    std::unique_ptr<JSON::ObjectBase> tree(root);
    if (const auto* object = dynamic_cast<const JSON::Object*>(tree.get())) {
        readEach(*object);
    } else if (const auto* array = dynamic_cast<const JSON::Array*>(tree.get())) {
        // The service's answer lists its updates.
        for (std::size_t i = 0; i < array->size() && i < 64; ++i) {
            std::shared_ptr<JSON::Object> element;
            if (array->getObject(i, element))
                readEach(*element);
        }
    }
    return 0;
}
