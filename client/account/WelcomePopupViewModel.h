#pragma once

#include <QObject>

namespace zel::cloud::client {

// Whether the welcome popup after a new account shows; the view clears it when the popup closes.
class WelcomePopupViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool popupEnabled READ popupEnabled WRITE onPopupEnabledChanged NOTIFY popupEnabledChanged)
public:
    explicit WelcomePopupViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    bool popupEnabled() const { return m_popupEnabled; }

public slots:
    void onPopupEnabledChanged(bool popupEnabled)
    {
        if (m_popupEnabled != popupEnabled)
            emit popupEnabledChanged(m_popupEnabled = popupEnabled);
    }

signals:
    void popupEnabledChanged(bool popupEnabled);

private:
    bool m_popupEnabled = false;
};

} // namespace zel::cloud::client
