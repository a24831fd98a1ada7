// Starts the library and leaves main without stopping it, as a program that exits early does:
// whatever the library started is torn down by the statics' destructors alone.
#include "gp/Library.h"

int main()
{
    using namespace ZEL::GP;
    return initialize(fourCC("Orva"), "Orvane", kInterfaceVersion, kLibraryVersion) ? 0 : 2;
}
