/*
 * Registers one type under two names, because queued connections look up a parameter's type by its
 * spelled name.
 */
#include "MetaTypes.h"

#include "Installation.h"

namespace zel::cloud::client::selfupdatehelper {

void registerMetaTypes()
{
    qRegisterMetaType<Installation::Status>("Installation::Status");
    qRegisterMetaType<Installation::Status>("zel::cloud::client::selfupdatehelper::Installation::Status");
}

} // namespace zel::cloud::client::selfupdatehelper
