#pragma once

#include "trova/Value.h"

#include <commons/VersionNumber.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

// The usage telemetry client: one process-wide instance, created on first use. Events are queued
// with the common properties, sent in batches from a worker thread of its own and written to the
// cache file at shutdown. Every function may be called from any thread; none throws.
namespace zel::trova {

// Queues the event when the user has not withdrawn consent (true); drops it otherwise (false).
bool track(Event event);

// Common properties, added to every event queued afterwards that does not carry its own.
// Setting one kind removes a property of the same name of the other kind.
void setSuperProperty(const std::string& name, Value value);
// The generator runs under the queue's lock each time an event is queued.
void setDynamicSuperProperty(const std::string& name, std::function<Value()> generator);

// Host path of the cache file (absolute) and the largest number of events it keeps; an empty
// path or a limit of 0 keeps no cache. Runs are told apart by their "Session ID".
void setCacheFile(const std::string& path, std::size_t limit);

void setSendingEnabled(bool enabled);

// Starts the client for the application: abnormal-termination marker, cache, common properties,
// "Application start" and the remote configuration, after which the worker starts.
// Modes: 0 "Productive", 1 "Beta", 2 "Test", 3 "Demo".
void initialize(const std::string& applicationName, const zel::commons::VersionNumber& version, int mode,
    bool withSystemProperties);

// The end of the program: "Application end" (when switched on), a short grace for the worker,
// the worker's stop, the cache file and the start-up state reset.
void shutdown();

// Whether events may be queued: true unless the user has withdrawn consent.
bool isEnabled();
// Records the user's consent; withdrawing it queues "Opt out" first.
void setTransferAllowed(bool allowed);
// The sender's identity: the kind ("user", "machine" or "random") and "UID" + 64 hexadecimal digits.
std::pair<std::string, std::string> userId();
void setSendApplicationEnd(bool enabled);

} // namespace zel::trova
