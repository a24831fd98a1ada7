/*
 * Gives keyword tests product lists with predictable content and an orchestrator that deploys
 * nothing. The list model serves the rows passed at construction. The orchestrator stores requests
 * under a mutex and then signals, so a test on another thread can wait for them and read them
 * back.
 */
#pragma once

#include "DeploymentOrchestrator.h"
#include "DownloadListModel.h"

#include <QThread>
#include <QVector>

#include <mutex>
#include <vector>

namespace zel::cloud::client::testing {

// A product list with fixed rows: name, download identifier, status.
class TestListModel : public DownloadListModel {
public:
    struct Row {
        QString name;
        quint64 downloadId;
        int status;
    };
    explicit TestListModel(QVector<Row> rows = {})
        : m_rows(std::move(rows)) {}

    // A valid parent has no rows, which keeps the list flat.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole: return row.name;
        case DownloadIDRole: return QString::fromStdString(zel::commons::DownloadID(row.downloadId).toString());
        // Wrapped as the enum rather than an int, so readers have to convert it: 9 comes back as 9
        // through toInt().
        case StatusRole: return QVariant::fromValue(static_cast<eStatus>(row.status));
        default: return {};
        }
    }
    int deployableCount() const override { return 0; }

private:
    QVector<Row> m_rows;
};

// Records each deploy request with the thread it arrived on.
class TestOrchestrator : public DeploymentOrchestrator {
    Q_OBJECT
public:
    void deploy(zel::commons::DownloadID id) override
    {
        // deploy() runs on the orchestrator's thread while the test thread calls requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({id, QThread::currentThread()});
        emit deployed();
    }
    struct Request {
        zel::commons::DownloadID id;
        QThread* thread;
    };
    std::vector<Request> requests()
    {
        // The copy is made under the lock, so callers can read it without one.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

signals:
    void deployed();

private:
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

} // namespace zel::cloud::client::testing
