#include "ContentInstallationViewModel.h"

#include <QDebug>

#include <stdexcept>

namespace zel::cloud::client {

void ContentInstallationViewModel::addLibraryByUpid(const QString& upid, const QUrl& folder)
{
    commons::UPID product;
    try {
        product = commons::UPID::fromString(upid.toStdString());
    } catch (const std::invalid_argument&) {
        // The parser's exception would end the process from a slot.
        qWarning().noquote() << "addLibraryByUpid got no product identifier:" << upid;
        return;
    }
    emit installLibraryByUpid(product, folder.toLocalFile());
}

} // namespace zel::cloud::client
