#pragma once

#include "commons/UPID.h"

#include <QString>
#include <QVector>

#include <vector>

namespace zel::cloud::client {

// What the lists show of one product the engine knows.
struct ProductsListEntry {
    commons::UPID upid;
    QString name;
    QString company;
    QString vendor;
    QString website;
    QString playerName;
    bool isBundle = false;
    std::vector<commons::UPID> bundleMembers; // for a bundle, the products it holds
    bool isOem = false;
};

// The products of the engine, as one list value.
class ProductsList : public QVector<ProductsListEntry> {
public:
    using QVector<ProductsListEntry>::QVector;
};

} // namespace zel::cloud::client
