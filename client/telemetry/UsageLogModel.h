#pragma once

#include <QObject>

#include <atomic>

namespace zel::cloud::client {

// Counts a few user actions during the run; the counts go out once, with "Application end".
// The counters are atomic: any thread may change or read them.
class UsageLogModel : public QObject {
    Q_OBJECT
public:
    UsageLogModel() = default;

    quint64 installAllClicks() const { return m_installAllClicks; }
    quint64 productDetailViewsOpened() const { return m_productDetailViewsOpened; }
    quint64 updatesNotInstalled() const { return m_updatesNotInstalled; }

public slots:
    void installAllClicked() { ++m_installAllClicks; }
    void productDetailViewOpened() { ++m_productDetailViewsOpened; }
    void setUpdatesNotInstalled(quint64 updatesNotInstalled) { m_updatesNotInstalled = updatesNotInstalled; }

private:
    std::atomic<quint64> m_installAllClicks{0};
    std::atomic<quint64> m_productDetailViewsOpened{0};
    std::atomic<quint64> m_updatesNotInstalled{0};
};

} // namespace zel::cloud::client
