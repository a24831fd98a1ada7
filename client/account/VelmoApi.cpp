/*
 * Forwards account creation to the owned implementation and turns the outcomes of requests into a
 * signal about reachability.
 */
#include "VelmoApi.h"

#include "VelmoApiDefaultImplementation.h"

namespace zel::cloud::client {

VelmoApi::VelmoApi(Configuration* configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_impl(std::make_unique<VelmoApiDefaultImplementation>(*this, configuration))
{
}

// The implementation goes first: its running requests still emit on this object.
VelmoApi::~VelmoApi() { m_impl.reset(); }

void VelmoApi::createAccount(const AccountCreationData& data)
{
    m_impl->startAccountCreation(data.email, data.password, data.further1, data.further2);
}

void VelmoApi::noteServiceReached(bool reached)
{
    // The exchange stores the new state and yields the old one in a single step, so of two threads
    // reporting the same change just one emits. From kUnknown (-1) either outcome is announced.
    if (m_reachable.exchange(reached ? 1 : 0) != (reached ? 1 : 0))
        emit serviceReachabilityChanged(reached);
}

} // namespace zel::cloud::client
