#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

class SelfUpdateCheck;
class SelfUpdateDownload;
class SelfUpdateInstallation;
class SelfUpdateViewModel;

// Keeps the self-update view in step with the check, the download and the hand-over, and sends
// the view's retry to the step that failed. The phase only grows (1 check, 2 download,
// 3 installation), so a late signal of an earlier step never overwrites a later one. It owns nothing.
class SelfUpdateViewModelConnector : public QObject {
    Q_OBJECT
public:
    SelfUpdateViewModelConnector(SelfUpdateViewModel& viewModel, SelfUpdateCheck& check, SelfUpdateDownload& download,
        SelfUpdateInstallation& installation);

    int phase() const { return m_phase; }

private:
    // True when a handler of this phase may run; it then becomes the current phase.
    bool enter(int phase);
    void show(const QString& title, const QString& message, const QString& error, float progress);

    void onCheckStarted();
    void onUpdateFound();
    void onUpToDate();
    void onCheckFailed(const QString& text);
    void onDownloadProgress(float progress);
    void onDownloadFailed(const QString& text);
    void onDownloadSucceeded();
    void onInstallationStarted();
    void onInstallationFailed(const QString& text);
    void onRetry();

    SelfUpdateViewModel& m_viewModel;
    SelfUpdateCheck& m_check;
    SelfUpdateDownload& m_download;
    SelfUpdateInstallation& m_installation;
    int m_phase = 0;
    const QString m_connectionFailureText;
    const QString m_installationFailureText;
};

} // namespace zel::cloud::client
