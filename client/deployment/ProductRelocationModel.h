#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zel::cloud::client {
class IEasyPAL;
}

namespace zel::cloud::client {

// Moves installed products and content libraries to other folders.
class ProductRelocationModel : public QObject {
    Q_OBJECT
public:
    // The names of all entries of the folder a URL names, unsorted.
    using FolderListing = std::function<QStringList(const QUrl& folder)>;

    using QObject::QObject;
};

} // namespace zel::cloud::client
