/*
 * Takes a snapshot of the usage counters and the configured list style; later changes to either do
 * not reach the returned record.
 */
#include "startup/FeatureUsageSummary.h"

#include "UsageLogModel.h"
#include "Configuration.h"
#include "views/PreferencesViewModel.h"

#include <QMetaEnum>

namespace zel::cloud::client {

FeatureUsage featureUsageSummary(const UsageLogModel& usage, const Configuration& configuration)
{
    FeatureUsage record;
    record.installAllClicks = usage.installAllClicks();
    record.productDetailViewsOpened = usage.productDetailViewsOpened();
    record.updatesNotInstalled = usage.updatesNotInstalled();
    const QMetaEnum styles = QMetaEnum::fromType<PreferencesViewModel::ListViewStyle>();
    // valueToKey gives null for a number without an enumerator, which fromLatin1 turns into an
    // empty string.
    record.listViewStyle = QString::fromLatin1(styles.valueToKey(configuration.listViewStyle()));
    return record;
}

} // namespace zel::cloud::client
