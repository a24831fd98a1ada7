#pragma once

#include <QObject>

namespace zel::cloud::client {

class FeatureTogglesConnector;

// The feature-toggle switch as QML sees it ("backend.featureToggles"): the view asks to save, the
// configuration's change comes back through the setter.
class FeatureTogglesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ignoreRemoteFeatureToggles READ ignoreRemoteFeatureToggles NOTIFY ignoreRemoteFeatureTogglesChanged)
public:
    explicit FeatureTogglesViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    bool ignoreRemoteFeatureToggles() const { return m_ignoreRemoteFeatureToggles; }
    // Fed by the configuration only.
    void setIgnoreRemoteFeatureToggles(bool value);

public slots:
    void save(bool ignoreRemoteFeatureToggles) { emit saveRequested(ignoreRemoteFeatureToggles); }

signals:
    void ignoreRemoteFeatureTogglesChanged(bool ignoreRemoteFeatureToggles);
    void saveRequested(bool ignoreRemoteFeatureToggles);

private:
    bool m_ignoreRemoteFeatureToggles = false;
};

// Joins the view model and the configuration the connector holds: the save request to the
// configuration's setter, its change back to the view model, then a copy of the current flag.
void connectFeatureToggles(FeatureTogglesViewModel& viewModel, FeatureTogglesConnector& connector);

} // namespace zel::cloud::client
