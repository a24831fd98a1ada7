#pragma once

#include <functional>

// The members of the library's process-wide state that initialize() and terminate() start and stop.
// Each part of the library defines its own pair.
namespace ZEL::GP::detail {

// Operating-system facts: detect the version once and keep the start-up copy.
void detectOperatingSystemAtStart();

// The file-type registry with its built-in types.
void registerBuiltInFileTypes();
void clearFileTypes();

// The device-change window, served by the starting thread's event loop.
bool createDeviceChangeWindow();
void destroyDeviceChangeWindow();

// The volume table: one scan, then it listens to the device-change window.
void startVolumeTable();
void stopVolumeTable();

// Runs the start's steps; when they answer false or throw anything at all, terminate() undoes what
// they built and the answer is false.
bool runStartSteps(const std::function<bool()>& steps);

} // namespace ZEL::GP::detail
