/*
 * Holds two flags that views read as properties; the slots write them and the signals announce a
 * change.
 */
#pragma once

#include <QObject>

namespace zel::cloud::client {

// Whether the lists offer installing or updating all products.
class DeployableProductsAvailableViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool installAllEnabled READ installAllEnabled NOTIFY installAllEnabledChanged)
    Q_PROPERTY(bool updateAllEnabled READ updateAllEnabled NOTIFY updateAllEnabledChanged)
public:
    explicit DeployableProductsAvailableViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    bool installAllEnabled() const { return m_installAllEnabled; }
    bool updateAllEnabled() const { return m_updateAllEnabled; }

public slots:
    // The assignment within the emit stores the value before the signal goes out, so a slot that
    // reads the property gets the new one. An equal value is ignored.
    void setInstallAllEnabled(bool enabled)
    {
        if (m_installAllEnabled != enabled)
            emit installAllEnabledChanged(m_installAllEnabled = enabled);
    }
    void setUpdateAllEnabled(bool enabled)
    {
        if (m_updateAllEnabled != enabled)
            emit updateAllEnabledChanged(m_updateAllEnabled = enabled);
    }

signals:
    void installAllEnabledChanged(bool enabled);
    void updateAllEnabledChanged(bool enabled);

private:
    // Both flags start as false, so a first call with false emits nothing.
    bool m_installAllEnabled = false;
    bool m_updateAllEnabled = false;
};

} // namespace zel::cloud::client
