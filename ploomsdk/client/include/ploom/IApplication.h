#pragma once

#include "ploom/Credentials.h"
#include "ploom/SoundSearch.h"
#include "ploom/Sync.h"
#include "ploom/Task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ploom {

// The client of the maker's local toolkit daemon. Every operation but isDaemonInstalled sends one
// request and returns at once; its Task delivers the reply's value, or throws ploom::Exception
// (ploom::NotLoggedInException when the daemon's user is not signed in). May be called from any
// thread, also concurrently.
class IApplication {
public:
    virtual ~IApplication() = default;

    // Asks for the daemon's login window and opens its command (a web address or the daemon's own
    // program); the Task completes once it was opened.
    virtual Task<void> getLoginUiCommand() = 0;
    // True when the daemon answers; never throws.
    virtual Task<bool> pingDaemon() = 0;
    // Whether the daemon reaches the maker's sample service.
    virtual Task<bool> pingClavoraApi() = 0;
    // True when the daemon's install file names a program. Never throws, never contacts the daemon.
    virtual bool isDaemonInstalled() = 0;
    virtual Task<bool> isLoggedIn() = 0;
    virtual Task<void> login(const Credentials& credentials) = 0;
    virtual Task<void> logout() = 0;
    // Throws ploom::Exception at once, before anything is sent, for criteria out of range.
    virtual Task<SoundSearchResponse> soundSearch(const SoundSearchRequest& request) = 0;
    virtual Task<std::string> getDownloadPath() = 0;
    virtual Task<std::string> soundDownloadUrl(std::uint64_t id) = 0;
    virtual Task<std::string> downloadProductInfoXml() = 0;
    // The modified paths, in reply order.
    virtual Task<std::vector<std::string>> syncEvents(const SyncEventsRequest& request) = 0;
    virtual Task<std::string> syncApplication(const SyncApplicationRequest& request) = 0;
};

} // namespace ploom
