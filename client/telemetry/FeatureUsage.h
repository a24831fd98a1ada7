#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// The feature-usage record handed to the telemetry back end at exit.
struct FeatureUsage {
    quint64 installAllClicks = 0;
    quint64 productDetailViewsOpened = 0;
    quint64 updatesNotInstalled = 0;
    QString listViewStyle; // "Card" or "List"
};

} // namespace zel::cloud::client
