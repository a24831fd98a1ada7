#pragma once

#include <QObject>

namespace zel::cloud::client {

// What a view reads of one refresh: whether it runs, and the way to ask for one.
class ScanViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    using QObject::QObject;

    bool refreshing() const { return m_refreshing; }
    void setRefreshing(bool refreshing)
    {
        if (m_refreshing != refreshing)
            emit refreshingChanged(m_refreshing = refreshing);
    }

public slots:
    void refresh() { emit refreshRequested(); }

signals:
    void refreshingChanged(bool refreshing);
    void refreshRequested();

private:
    bool m_refreshing = false;
};

} // namespace zel::cloud::client
