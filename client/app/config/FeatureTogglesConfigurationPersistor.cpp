#include "config/FeatureTogglesConfigurationPersistor.h"

#include <QSettings>

namespace zel::cloud::client {

namespace {

// A name that says nothing to someone browsing the settings, kept the same in reading and writing.
constexpr char kIgnoreRemoteFeatureTogglesKey[] = "6060b9ffe009285f82ec4772c61c928cc92004f2";

} // namespace

FeatureTogglesConfigurationPersistor::FeatureTogglesConfigurationPersistor(QSettings& settings)
    : m_settings(&settings)
{
}

bool FeatureTogglesConfigurationPersistor::load() const
{
    return m_settings->value(QLatin1String(kIgnoreRemoteFeatureTogglesKey), false).toBool();
}

void FeatureTogglesConfigurationPersistor::save(bool ignoreRemoteFeatureToggles)
{
    m_settings->setValue(QLatin1String(kIgnoreRemoteFeatureTogglesKey), ignoreRemoteFeatureToggles);
    m_settings->sync();
}

} // namespace zel::cloud::client
