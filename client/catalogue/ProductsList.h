#pragma once

#include "commons/UPID.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

namespace zel::cloud::client {

// The engine's product type of a content library (sample or instrument library).
constexpr std::int32_t kContentLibraryProductType = 4;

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
    std::int32_t type = 0; // the engine's product type; 0 while unknown

    bool isContentLibrary() const { return type == kContentLibraryProductType; }
};

// The products of the engine, as one list value.
class ProductsList : public QVector<ProductsListEntry> {
public:
    using QVector<ProductsListEntry>::QVector;
};

} // namespace zel::cloud::client

// With the type, so that every registration sees the name its signals spell.
Q_DECLARE_METATYPE(zel::cloud::client::ProductsList)
