#pragma once

#include <functional>
#include <string>

namespace zel::os {

// A task-modal message box with one OK button (MessageBox). Here: the caption and text go to stderr,
// then to the hook when one is set. Never blocks.
void showErrorBox(const std::string& captionUtf8, const std::string& textUtf8);

// The debugger output channel (OutputDebugString): stderr, then the hook when one is set.
void debuggerOutput(const std::string& lineUtf8);

using ErrorBoxHook = std::function<void(const std::string& caption, const std::string& text)>;
using DebugOutputHook = std::function<void(const std::string& line)>;

// Tests replace what the box and the debugger channel do; an empty function restores the default.
void setErrorBoxHook(ErrorBoxHook hook);
void setDebugOutputHook(DebugOutputHook hook);

} // namespace zel::os
