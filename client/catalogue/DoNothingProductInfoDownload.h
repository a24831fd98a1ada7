/*
 * Adds only a constructor that ignores its arguments; all other behaviour comes from the base
 * class.
 */
#pragma once

#include "ProductInfoDownload.h"
#include <QSettings>

namespace zel::cloud::client {

// Downloads nothing.
class DoNothingProductInfoDownload : public ProductInfoDownload {
public:
    DoNothingProductInfoDownload(VelmoApi&, QSettings&, const QString&, int, int, const QString&, const QString&, FileTest, FileRemoval, FileCopy, PathCreation) {}
};

} // namespace zel::cloud::client
