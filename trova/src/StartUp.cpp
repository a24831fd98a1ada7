/*
 * Brings the client up, keeps the user's consent and supplies the configuration the worker sends
 * with. initialize records the start in the registry, sets the common properties, queues the start
 * event and asks for a configuration; whichever way that ends, configurationHandled starts the
 * worker unless shutdown has begun. The process-wide StartUpState is shared by callers, the worker
 * and HTTP callbacks, so its flags are atomic and its name is guarded by a mutex.
 * resetStartUpState closes the cycle that initialize opens.
 */
#include "StartUp.h"

#include "BuildSettings.h"
#include "EventQueue.h"
#include "Registry.h"
#include "Sender.h"
#include "WorkerThread.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <gp/Digest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace zel::trova {

namespace {

const char* const kInitValue = "trova-init";
const char* const kAllowTransferValue = "trova-allow-transfer";
const char* const kConfigurationValue = "trova-configuration";
const char* const kDistinctIdValue = "trova-distinct-id";

// ReadWithoutResult means that the registry was asked and held no decision. It keeps later calls
// from reading again and, not being Disallowed, leaves tracking on.
enum Permission : int {
    NotRead = 0,
    ReadWithoutResult = 1,
    Disallowed = 2,
    Allowed = 3
};

struct StartUpState {
    std::mutex mutex; // guards the texts; the rest is atomic
    std::string applicationName = registry::kSharedKey;
    std::atomic<bool> abnormalTermination{false};
    std::atomic<std::int64_t> startTime{0}; // nanoseconds on the chosen clock
    std::atomic<int> permission{NotRead};
    std::atomic<bool> alternativeToken{false};
    std::atomic<bool> sendStart{true};
    std::atomic<bool> sendEnd{true};
    std::atomic<bool> sendOptOut{true};
    std::atomic<bool> shuttingDown{false};
};

// Never destroyed, so a callback on an HTTP thread can still use it while the process ends.
StartUpState& state()
{
    static StartUpState* startUp = new StartUpState;
    return *startUp;
}

// Returns a copy, so the registry calls that use the name run without the mutex.
std::string applicationKey()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().applicationName;
}

// The result is meaningful only as a difference between two readings of the same clock, so the
// start option must not change between initialize and the reading of the elapsed time.
std::int64_t clockNow()
{
    using namespace std::chrono;
    if (startOptions().startTimeFromSystemClock)
        return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// An unknown mode gives an empty flavour. Modes 1 and 2 are also those for which initialize
// selects the alternative project token.
const char* flavourOf(int mode)
{
    switch (mode) {
    case 0:
        return "Productive";
    case 1:
        return "Beta";
    case 2:
        return "Test";
    case 3:
        return "Demo";
    default:
        return "";
    }
}

// The registry is read once and the answer cached until something sets NotRead again. The
// application's own value takes precedence over the shared one: with 0 under the application and 1
// under "Shared" the result is Disallowed.
int permission()
{
    StartUpState& s = state();
    int cached = s.permission.load();
    if (cached != NotRead)
        return cached;
    s.permission = ReadWithoutResult;
    const std::string key = applicationKey();
    std::optional<std::uint32_t> allowed = registry::readDword(key, kAllowTransferValue);
    if (!allowed)
        allowed = registry::readDword(registry::kSharedKey, kAllowTransferValue);
    if (allowed)
        s.permission = *allowed != 0 ? Allowed : Disallowed;
    return s.permission.load();
}

// Stores the downloaded configuration when none is stored or it is not older than the stored one.
void storeConfiguration(const TrackingConfiguration& downloaded)
{
    const std::string key = applicationKey();
    const std::optional<std::string> stored = registry::readText(key, kConfigurationValue);
    if (stored) {
        // With version 5 stored, a downloaded 5 replaces it and a 4 does not. An invalid file
        // arrives as version 0 and so cannot displace a stored version of 1 or more. A stored text
        // without a readable version is overwritten.
        const std::optional<std::uint32_t> known = storedVersion(*stored);
        if (known && downloaded.version < *known)
            return;
    }
    registry::writeText(key, kConfigurationValue, std::to_string(downloaded.version) + " " + downloaded.url);
}

} // namespace

TrackingConfiguration currentConfiguration()
{
    TrackingConfiguration configuration;
    configuration.projectToken = state().alternativeToken ? build::alternativeProjectToken() : build::projectToken();
    // Without a usable stored text the URL stays "nothing", which Sender refuses at once, so an
    // upload fails without waiting for its time limit.
    if (const auto stored = registry::readText(applicationKey(), kConfigurationValue)) {
        if (const auto parsed = parseStoredConfiguration(*stored)) {
            configuration.url = parsed->url;
            configuration.version = parsed->version;
        }
    }
    return configuration;
}

void configurationHandled(bool downloaded, const std::string& body)
{
    // Cancelling a pending download also runs its callback. This check keeps that callback from
    // starting the worker during shutdown, which is why beginShutdown has to precede the
    // cancellation.
    if (state().shuttingDown)
        return;
    if (downloaded)
        storeConfiguration(parseConfigurationFile(body));
    WorkerThread::instance().start();
}

bool sendsApplicationEnd() { return state().sendEnd; }
bool isShuttingDown() { return state().shuttingDown; }
void beginShutdown() { state().shuttingDown = true; }

void resetStartUpState()
{
    // Must come before the name is reset, as applicationKey() would otherwise lead to the shared
    // key and leave the application's marker at 1.
    registry::writeDword(applicationKey(), kInitValue, 0);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().applicationName = registry::kSharedKey;
    }
    state().abnormalTermination = false;
    state().permission = NotRead;
}

void initialize(const std::string& applicationName, const zel::commons::VersionNumber& version, int mode,
    bool withSystemProperties)
{
    StartUpState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.applicationName = applicationName;
    }
    s.permission = NotRead;
    s.shuttingDown = false;

    // The marker is 1 while the application runs and returns to 0 in resetStartUpState. Finding it
    // non-zero therefore means the previous run did not get that far. A missing value counts as a
    // normal end, and a marker already set needs no second write.
    const std::optional<std::uint32_t> marker = registry::readDword(applicationName, kInitValue);
    s.abnormalTermination = marker && *marker != 0;
    if (!s.abnormalTermination)
        registry::writeDword(applicationName, kInitValue, 1);

    s.startTime = clockNow();
    EventQueue::instance().loadCache();

    if (withSystemProperties) {
        const auto [kind, id] = userId();
        setSystemProperties(applicationName, version, flavourOf(mode), kind, id);
        EventQueue::instance().setDynamicProperty("Time since app start (seconds)", [] {
            // Integer division drops the fraction: 5,900,000,000 ns after the start gives 5.
            return Value(static_cast<std::int64_t>((clockNow() - state().startTime) / 1000000000));
        });
    }
    if (s.sendStart) {
        Event start("Application start");
        start.setProperty("Abnormal termination", Value(std::int64_t(s.abnormalTermination ? 1 : 0)));
        track(std::move(start));
    }
    // Has to happen before configurationHandled can start the worker, whose passes take the token
    // from currentConfiguration.
    if (mode == 1 || mode == 2)
        s.alternativeToken = true;

    const std::string address = startOptions().configurationUrl;
    // With no address to ask, the worker starts right away with the stored configuration.
    // Otherwise it starts when the download has ended, successfully or not.
    if (address.empty() || !isAcceptableAddress(address)) {
        configurationHandled(false, std::string());
        return;
    }
    Sender::instance().get(address, [](bool ok, const std::string& body) { configurationHandled(ok, body); });
}

bool isEnabled()
{
    return permission() != Disallowed;
}

void setTransferAllowed(bool allowed)
{
    StartUpState& s = state();
    // The event is queued while tracking is still permitted; after the switch below, track would
    // refuse it.
    if (!allowed && isEnabled() && s.sendOptOut)
        track(Event("Opt out"));
    const int wanted = allowed ? Allowed : Disallowed;
    // An unchanged decision is not written again. ReadWithoutResult equals neither wanted value,
    // so a first explicit choice is always stored, even when it allows what was allowed anyway.
    if (permission() == wanted)
        return;
    s.permission = wanted;
    registry::writeDword(applicationKey(), kAllowTransferValue, allowed ? 1 : 0);
}

// Tries two stored user names, then the shared machine value, and a new UUID only when that value
// cannot be written. The kind tells which source was used, and both user names count as "user".
std::pair<std::string, std::string> userId()
{
    std::string kind = "user";
    std::string name = registry::readText("Orvane", "LastLoggedInUsername").value_or("");
    if (name.empty())
        name = registry::readText("Praxide", "Username").value_or("");
    if (name.empty()) {
        kind = "machine";
        name = registry::sharedMachineValue(applicationKey(), kDistinctIdValue);
        if (name.empty()) {
            kind = "random";
            name = registry::newUuid();
        }
    }
    // Lower-casing makes "Anna" and "anna" hash to the same id. Only A to Z are changed; other
    // bytes enter the hash as they are.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return {kind, "UID" + ZEL::GP::digestHexOfText(build::userIdSalt() + name, ZEL::GP::DigestSha256)};
}

void setSendApplicationEnd(bool enabled)
{
    state().sendEnd = enabled;
}

} // namespace zel::trova
