#pragma once

#include <QObject>

namespace zel::cloud::client {

// The local switch about the service's feature toggles: whether to disregard them. Lives on the
// worker thread; the setter stores and emits only on a change.
class FeatureTogglesConfiguration : public QObject {
    Q_OBJECT
public:
    explicit FeatureTogglesConfiguration(QObject* parent = nullptr)
        : QObject(parent) {}

    bool ignoreRemoteFeatureToggles() const { return m_ignoreRemoteFeatureToggles; }

public slots:
    void setIgnoreRemoteFeatureToggles(bool value)
    {
        if (m_ignoreRemoteFeatureToggles == value)
            return;
        m_ignoreRemoteFeatureToggles = value;
        emit ignoreRemoteFeatureTogglesChanged(value);
    }

signals:
    void ignoreRemoteFeatureTogglesChanged(bool ignoreRemoteFeatureToggles);

private:
    bool m_ignoreRemoteFeatureToggles = false;
};

} // namespace zel::cloud::client
