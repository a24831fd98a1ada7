/*
 * Turns the view model's retrieval signal into a service request and writes the answer back into
 * the view model. m_pending, guarded by m_mutex, holds the latest question; an answer is matched
 * against it by product and both versions, so a late answer to a replaced question is dropped.
 * Accepting an answer clears m_pending, which allows the same question to be asked again, for
 * instance after a failure.
 */
#include "ChangelogConnector.h"

#include "ChangelogViewModel.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "AccountLoggingCategories.h"

#include <stdexcept>

namespace zel::cloud::client {

ChangelogConnector::ChangelogConnector(VelmoApi& api, ChangelogViewModel& viewModel)
    : m_api(api)
    , m_viewModel(viewModel)
{
    connect(&api, &VelmoApi::changelogRetrievalResult, this, &ChangelogConnector::onResult);
    connect(&api, &VelmoApi::changelogRetrievalFailure, this, &ChangelogConnector::onFailure);
    connect(&viewModel, &ChangelogViewModel::changelogRetrievalStarted, this, &ChangelogConnector::onRetrievalStarted);
}

void ChangelogConnector::onRetrievalStarted(const QString& upid, const QString& fromVersion, const QString& toVersion)
{
    Question question;
    try {
        question.upid = commons::UPID::fromString(upid.toStdString());
    } catch (const std::invalid_argument&) {
        // Thrown out of a slot it would end the client; the view shows that nothing came.
        qCWarning(logChangelog) << "Changelog asked for an invalid product identifier" << upid;
        {
            // The answer to an earlier question would no longer be the one the view waits for.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = Question{};
        }
        m_viewModel.setChangelog({});
        m_viewModel.setState(ChangelogViewModel::FailedState);
        return;
    }
    question.from = commons::VersionNumber::fromString(fromVersion.toStdString());
    question.to = commons::VersionNumber::fromString(toVersion.toStdString());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Asking for 1.0 to 1.2 twice before the answer arrives sends one request. Asking for 1.0
        // to 1.3 next replaces the question, and the answer for 1.2 is then ignored.
        if (m_pending == question)
            return;
        m_pending = question;
    }
    // Set before the request starts, so that a quick answer cannot have its final state
    // overwritten by RetrievingState.
    m_viewModel.setState(ChangelogViewModel::RetrievingState);
    m_api.impl().startChangelogRetrieval(question.upid, question.from, question.to);
}

bool ChangelogConnector::takePending(const Question& answered)
{
    if (!(m_pending == answered))
        return false;
    m_pending = Question{};
    return true;
}

void ChangelogConnector::onResult(const commons::UPID& upid, const commons::VersionNumber& from,
    const commons::VersionNumber& to, const QString& html)
{
    // Held until the view model is updated: a newer question has to wait, so this answer cannot
    // overwrite the RetrievingState that follows it.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!takePending({upid, from, to}))
        return;
    m_viewModel.setChangelog(html);
    m_viewModel.setState(ChangelogViewModel::RetrievedState);
}

void ChangelogConnector::onFailure(
    const commons::UPID& upid, const commons::VersionNumber& from, const commons::VersionNumber& to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!takePending({upid, from, to}))
        return;
    // Clears the text so that an earlier changelog does not stay beside the failed state.
    m_viewModel.setChangelog({});
    m_viewModel.setState(ChangelogViewModel::FailedState);
}

} // namespace zel::cloud::client
