#pragma once

#include <commons/VersionNumber.h>
#include <gp/Path.h>

#include <cstdint>
#include <string>

namespace ZEL::UIA {
class Picture;
}

namespace ZEL::PX3 {

// What the product database asks of the engine object. The engine implements it and hands itself
// to the databases it creates; the product database never links the engine.
class EngineServices {
public:
    virtual ~EngineServices() = default;

    // The engine's folders and files by kind (1 the older tool's "conf" folder, 2 and 3 the shared
    // product-info folders in the 64-bit and 32-bit common program files, 4 the data folder, 5 the
    // user folder, 7 the database file, 10 the temporary folder, 11 the client's own data folder);
    // false when the kind cannot be had.
    virtual bool getPath(std::int32_t kind, ZEL::GP::Path& path, bool flag = false) = 0;
    // The engine's own version (0.11.16), which product hints are matched against.
    virtual const zel::commons::VersionNumber& engineVersion() const = 0;
    // Hands a product container to the resource manager, which extracts its resources. Engines
    // without one (and test engines) take nothing.
    virtual void scanMonolith(const ZEL::GP::Path&) {}
    // Asks the clients to fill a picture that no icon folder holds (the need-image broadcast);
    // true when one did. Engines without clients have nobody to ask.
    virtual bool notifyNeedImage(ZEL::UIA::Picture*, const std::string&) { return false; }
};

} // namespace ZEL::PX3
