#pragma once

#include <QString>

namespace zel::cloud::client {

// The user's local application-data folder of the client ("...\AppData\Local\Velmora\Orvane") as a
// host path ending with "/"; empty, after a critical log, when it cannot be found.
QString userDataDirectory();

// The maker's shared folder for the product engine ("...\Common Files\Velmora\Praxide") as a host
// path ending with "/"; empty, after a critical log, when it cannot be found.
QString sharedDataDirectory();

// Deletes the settings file "Orvane.xml" that older versions left in the user data folder.
void removeLegacySettingsFile();

} // namespace zel::cloud::client
