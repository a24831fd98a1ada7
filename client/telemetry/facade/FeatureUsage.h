#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// The usage counters of one run, sent with "Application end".
struct FeatureUsage {
    quint64 installAllClicks = 0;
    quint64 productDetailViewsOpened = 0;
    quint64 updatesNotInstalled = 0;
    QString listViewStyle; // "Card" or "List"
};

} // namespace zel::cloud::client
