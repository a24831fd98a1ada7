#pragma once

#include <QObject>

namespace zel::cloud::client {

// What the views read of the installed-products scan.
class InstalledProductsScanViewModel : public QObject {
    Q_OBJECT
public:
};

} // namespace zel::cloud::client
