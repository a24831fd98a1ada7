#pragma once

#include "DownloadListModel.h"
#include "ProductDownload.h"
#include "ProductInstallation.h"

#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The three product lists.
enum class ProductList {
    Updates,
    FullProducts,
    Installed
};

// The status of one row, from the row's download record, the product's installation record and
// whether one of its folders is broken. The installation counts only when it is of this row's
// artifact (same product and version); in the installed list a broken folder goes first.
DownloadListModel::eStatus rowStatus(ProductList list, const ProductDownload& download,
    const ProductInstallation& installation, bool folderBroken);

// Whether a row with that status can be deployed (its list's "all" button takes it).
bool isDeployable(ProductList list, int status);

// A resource value as an image URL for the views: a service path made absolute on `service`;
// only http and https are kept, anything else gives the empty text.
QString imageUrl(const QString& value, const QUrl& service);
// "#RRGGBB" or "#AARRGGBB", else the empty text.
QString colourText(const QString& value);

} // namespace zel::cloud::client
