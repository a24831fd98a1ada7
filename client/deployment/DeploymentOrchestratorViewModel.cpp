/*
 * Turns the views' texts into typed requests, emitting a signal only after the texts it needs have
 * parsed. A text that fails is logged with the slot's name and the request is dropped, so no
 * parser exception for a malformed identifier leaves a slot.
 */
#include "DeploymentOrchestratorViewModel.h"

#include <QDebug>

#include <optional>
#include <stdexcept>

namespace zel::cloud::client {

namespace {

std::optional<commons::UPID> parseUpid(const QString& text, const char* slot)
{
    try {
        return commons::UPID::fromString(text.toStdString());
    } catch (const std::invalid_argument&) {
        qWarning().noquote() << slot << "got no product identifier:" << text;
        return std::nullopt;
    }
}

} // namespace

void DeploymentOrchestratorViewModel::deploy(const QString& downloadId, const QString& upid, bool isReinstall)
{
    const std::optional<commons::UPID> product = parseUpid(upid, "deploy");
    std::optional<commons::DownloadID> download;
    try {
        download = commons::DownloadID::fromString(downloadId.toStdString());
    } catch (const std::invalid_argument&) {
        // The download stays empty and the check below ends the call; both texts are parsed before
        // it, so two bad texts give two warnings.
        qWarning().noquote() << "deploy got no download identifier:" << downloadId;
    }
    if (!product || !download)
        return;
    // The deployment is requested before the reinstallation flag.
    emit deployRequested(*download);
    emit reinstallModelUpdateRequested(*product, isReinstall);
}

void DeploymentOrchestratorViewModel::pause(const QString& upid)
{
    if (const std::optional<commons::UPID> product = parseUpid(upid, "pause"))
        emit pauseRequested(*product);
}

void DeploymentOrchestratorViewModel::cancel(const QString& upid)
{
    if (const std::optional<commons::UPID> product = parseUpid(upid, "cancel"))
        emit cancelRequested(*product);
}

} // namespace zel::cloud::client
