#pragma once

#include <string>

namespace ploom::utils {

// Starts a program, or opens a web address, without waiting for it.
class ILaunchApplication {
public:
    virtual ~ILaunchApplication() = default;
    // Throws ploom::Exception when nothing could be started.
    virtual void launch(const std::string& path) = 0;
};

// An http or https address goes to the desktop's default browser; anything else must be the
// absolute Windows path of an existing executable file, which is started on its own, without
// arguments and never through a shell. Failures: "Failed to launch application: no binary" for an
// empty path, else "Failed to launch application: " and the system error number.
class LaunchApplication final : public ILaunchApplication {
public:
    void launch(const std::string& path) override;

    // True for a text that begins "http://" or "https://" (scheme in any case).
    static bool isWebAddress(const std::string& text);
};

} // namespace ploom::utils
