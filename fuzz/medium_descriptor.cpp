// Install-medium descriptors ("medium.wkm") over hostile bytes: a descriptor reads or fails with
// std::runtime_error (std::invalid_argument for a product id that does not parse), nothing else.
#include "FuzzSupport.h"

#include "MediumDescriptor.h"

#include <QByteArray>

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(zel::cloud::client::kMaximumMediumDescriptorSize))
        return 0; // refused before reading
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        const auto info = zel::cloud::client::parseMediumDescriptorFile(bytes);
        fuzz::check(info.locked, "reading a descriptor changed the locked flag");
        fuzz::check(info.volume.isEmpty(), "reading a descriptor set the volume");
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::exception& e) {
        fuzz::fail("an undocumented exception escaped", e.what());
    } catch (...) {
        fuzz::fail("a foreign exception escaped");
    }
    return 0;
}
