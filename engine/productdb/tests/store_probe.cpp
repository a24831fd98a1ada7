// Stores large records as product-info files in a loop until it is killed (crash-safety test).
#include "productdb/infodb/ProductInfoDB.h"

#include <engine/Engine.h>
#include <gp/Library.h>
#include <zelxml/Init.h>

#include <string>

int main()
{
    if (!ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion))
        return 2;
    zelxml::initialize(0x2000000, 0xF0002);
    ZEL::PX3::ProductInfoDB db(ZEL::PX3::Engine::instance());
    ZEL::PX3::ProductInfo record;
    record.Name = "Big";
    record.Type = 4;
    record.UPID = zel::commons::UPID::fromString("11111111-2222-3333-4444-555555555555");
    // Large enough that a write takes a while: many product-specific values.
    for (int i = 0; i < 1500; ++i)
        record.ProductSpecific["Key" + std::to_string(i)] = ZEL::PX3::ProductSpecificValue::fromText(std::string(40, 'v'));
    for (;;)
        db.storeProductInfoFile(record);
}
