#include "installer/Exception.h"

#include <map>

namespace zel::installer {

namespace {

const std::map<std::int32_t, std::string>& table()
{
    static const std::map<std::int32_t, std::string> texts = [] {
        std::map<std::int32_t, std::string> t{
            {0, "No error occurred"},
            {1, "The configuration is not valid"},
            {2, "The installer could not be found"},
            {3, "The application installation could not be found"},
            {4, "The application is already running"},
            {5, "Error with the installer executable"},
            {6, "The installer target directory is invalid"},
            {7, "Not enough space on disk"},
            {8, "Error while mounting disk image"},
            {9, "Error while unmounting disk image"},
            {10, "Error while unzipping installer"},
            {11, "Uninstall error"},
            {12, "Installation broken, please check the configuration"},
            {13, "An error occurred while running the installer"},
            {14, "An error occurred while patching the installer"},
            {15, "XML processing error (document ill-formed)"},
            {16, "An error occurred while trying to create a folder"},
            {17, "A newer version is already installed"},
            {18, "Praxide is running"},
            {19, "A file system error occurred"},
            {20, "The installer was already started"},
            {21, "There was an error while trying to get elevated privileges"},
            {22, "An internal error occurred in the installer library"},
            {23, "This version of OSX is not supported by the installer"},
        };
        t[Exception::unknownCode()] = "An unknown error occurred";
        return t;
    }();
    return texts;
}

} // namespace

Exception::Exception(std::int32_t code, std::string detail)
    : code(code), detail(std::move(detail)), m_what(messageOf(code))
{
}

std::int32_t Exception::unknownCode()
{
#ifdef ORVANE_INSTALLER_UPSHIFT
    return 24;
#else
    return 25;
#endif
}

std::string Exception::messageOf(std::int32_t code)
{
    const auto found = table().find(code);
    return found != table().end() ? found->second : "An unknown error occurred";
}

std::string Exception::message() const
{
    return messageOf(code);
}

} // namespace zel::installer
