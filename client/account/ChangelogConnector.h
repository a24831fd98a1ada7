#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QObject>
#include <QString>

#include <mutex>

namespace zel::cloud::client {
class ChangelogViewModel;
class VelmoApi;
}

namespace zel::cloud::client {

// Runs the changelog questions of the view through the facade and hands on only the answer to
// the latest question; a question already under way is not asked twice.
class ChangelogConnector : public QObject {
public:
    ChangelogConnector(VelmoApi& api, ChangelogViewModel& viewModel);

private:
    struct Question {
        commons::UPID upid;
        commons::VersionNumber from;
        commons::VersionNumber to;
        bool operator==(const Question& other) const
        {
            return upid == other.upid && from == other.from && to == other.to;
        }
    };

    void onRetrievalStarted(const QString& upid, const QString& fromVersion, const QString& toVersion);
    void onResult(const commons::UPID& upid, const commons::VersionNumber& from, const commons::VersionNumber& to,
        const QString& html);
    void onFailure(const commons::UPID& upid, const commons::VersionNumber& from, const commons::VersionNumber& to);
    // Under the mutex: whether the answer is for the pending question; if so the question is done.
    bool takePending(const Question& answered);

    VelmoApi& m_api;
    ChangelogViewModel& m_viewModel;
    std::mutex m_mutex;
    Question m_pending; // all zero while nothing is pending
};

} // namespace zel::cloud::client
