/*
 * Turns a numeric transfer code into a fixed English sentence with a plain switch and no state, so
 * callers on different threads need no lock.
 */
#include "transfers/ConnectionBase.h"

namespace ZEL::PX3 {

// Takes a bare integer because a code travels as the value of a message; DownloadManager2::run
// puts the text beside the code in the data of its Error message.
std::string ConnectionBase::errorText(std::int32_t code)
{
    switch (code) {
    case NoTransferError: return "No error";
    case HostNotResolved: return "Could not resolve the host";
    case ConnectFailed: return "Could not connect to the server";
    case SecureConnectionFailed: return "The secure connection could not be established";
    case ConnectionLost: return "The connection was lost";
    case TimedOut: return "The server did not answer in time";
    case ServerError: return "The server answered with an error";
    case TooManyRedirects: return "Too many redirects";
    case InsecureRedirect: return "A redirect to an insecure address was refused";
    case ProxyRefused: return "The proxy refused the connection";
    case AuthenticationFailed: return "Authentication failed";
    case WrongSize: return "The file has the wrong size";
    case NotInitialised: return "The download manager is not initialised";
    case InvalidJob: return "Invalid file list or job";
    case ChecksumMismatch: return "The file does not match its checksum";
    case DiskFull: return "Not enough disk space";
    case FolderUnusable: return "The download folder cannot be used";
    case WriteFailed: return "The file could not be written";
    // Numbers without a case end here, 100 for example, so a new enumerator needs its own line
    // above.
    default: return "Unknown transfer error";
    }
}

} // namespace ZEL::PX3
