#include "transfers/ConnectionBase.h"

namespace ZEL::PX3 {

std::string ConnectionBase::errorText(std::int32_t code)
{
    switch (code) {
    case 0: return "No error";
    case 101: return "Could not resolve the host";
    case 102: return "Could not connect to the server";
    case 103: return "The secure connection could not be established";
    case 104: return "The connection was lost";
    case 105: return "The server did not answer in time";
    case 106: return "The server answered with an error";
    case 107: return "Too many redirects";
    case 108: return "A redirect to an insecure address was refused";
    case 109: return "The proxy refused the connection";
    case 110: return "Authentication failed";
    case 111: return "The file has the wrong size";
    case 112: return "The download manager is not initialised";
    case 113: return "Invalid file list or job";
    case 114: return "The file does not match its checksum";
    case 115: return "Not enough disk space";
    case 116: return "The download folder cannot be used";
    case 117: return "The file could not be written";
    default: return "Unknown transfer error";
    }
}

} // namespace ZEL::PX3
