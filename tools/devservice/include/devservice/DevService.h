#pragma once

#include "devservice/Catalogue.h"
#include "devservice/Reply.h"
#include "devservice/ServiceControl.h"
#include "devservice/TokenStore.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::devservice {

/// The local development account service: the account service's REST contract over real HTTP
/// (or HTTPS with a given certificate), bound to 127.0.0.1 only, answering from a catalogue data
/// file, with the static product-hints file, the realtime-notification websocket (plain ws on
/// a port of its own) and a file server (on a port of its own, plain or HTTPS like the service)
/// of the files its metalinks describe. Tests start it in-process on port 0 and steer it through
/// the control operations.
class NotificationChannel;
class FileServer;

class DevService {
public:
    struct Options {
        std::string dataFile;
        /// 0 picks a free port; read it back with port().
        int port = 0;
        /// PEM files; both set serves HTTPS.
        std::string certificateFile;
        std::string privateKeyFile;
        /// Host file served as "/static/phints"; while it does not exist the path answers 404.
        /// Empty: the catalogue's own product hints, if it names any.
        std::string productHintsFile;
        /// Port of the notification websocket; 0 picks a free one.
        int notificationPort = 0;
        /// Host folder of the served files; empty: a private temporary folder, removed with the
        /// service. Sample files the catalogue names are made there when missing.
        std::string filesFolder = {};
        /// Port of the file server; 0 picks a free one.
        int filesPort = 0;
        /// Test knobs of the file server, set from the start: the bytes per second of each body
        /// (0: no limit), so that a test can stop a download halfway; a served file (path below
        /// the files folder) whose middle byte always goes out inverted, so that its checksum
        /// fails; a host file that every answered file request is appended to.
        std::uint64_t filesRateLimit = 0;
        std::string corruptedFile = {};
        std::string filesRequestLog = {};
        /// Host folder in which the accounts created through the service and the tokens it issues
        /// are kept, so that they stay valid in the next run given the same folder; made when
        /// missing. Empty: they live in memory only.
        std::string stateFolder = {};
    };

    /// Loads the catalogue and the kept state; throws std::runtime_error when it cannot.
    explicit DevService(Options options);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    /// Starts listening and builds the catalogue's metalinks with the file server's address;
    /// throws std::runtime_error when no port could be bound or a served file is missing.
    void start();
    void stop();
    int port() const { return m_port; }
    /// scheme://127.0.0.1:port
    std::string baseUrl() const;
    /// ws://127.0.0.1:port/notifications, the realtime-notification websocket.
    std::string notificationUrl() const;
    /// The file server of the metalinks' files, for its control operations; only while started.
    FileServer& files() { return *m_files; }
    /// The host folder it serves.
    const std::string& filesFolder() const { return m_filesFolder; }
    /// The host file answered at "/static/phints"; only while started.
    const std::string& productHintsFile() const { return m_productHintsFile; }
    /// Answers "/download" + path with this document (until the next start).
    void setMetalink(const std::string& path, const std::string& document) { m_catalogue.setMetalink(path, document); }

    // Control interface.
    void expireAccessTokensNow() { m_tokens.expireAllNow(); }
    void expireAccessTokensAfterUses(std::optional<int> uses) { m_tokens.expireAfterUses(uses); }
    void rejectRefreshToken(const std::string& refreshToken) { m_tokens.rejectRefreshToken(refreshToken); }
    void rejectAllRefreshTokens(bool reject) { m_tokens.rejectAllRefreshTokens(reject); }
    ServiceControl& control() { return m_control; }
    int callCount(const std::string& endpoint) const { return m_control.callCount(endpoint); }
    /// Sends a text frame to every open notification connection, in the order of the calls.
    void pushNotification(const std::string& text);
    /// Closes every notification connection from the service's side.
    void closeNotificationConnections();
    int openNotificationConnections() const;
    /// While set, the service closes every new notification connection right after its handshake.
    void closeNewNotificationConnections(bool close);
    /// Frames the service sends on every new notification connection right after its handshake.
    void pushOnNotificationHandshake(std::vector<std::string> frames);
    /// Handshakes of the notification websocket so far, refused ones included.
    int notificationHandshakes() const { return m_control.callCount(endpoint::notifications); }
    /// The frames that clients sent on the notification channel, in arrival order.
    std::vector<std::string> notificationFramesReceived() const;

private:
    class Listener;
    void startFiles();
    void servePictures();
    void applyFileServerKnobs();

    Options m_options;
    Catalogue m_catalogue;
    TokenStore m_tokens;
    ServiceControl m_control;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<NotificationChannel> m_notifications;
    std::string m_filesFolder;
    std::string m_productHintsFile;
    /// The pictures served below "/static/": request path to host file and content type.
    std::map<std::string, std::pair<std::string, std::string>> m_pictures;
    bool m_ownsFilesFolder = false;
    std::unique_ptr<FileServer> m_files;
    int m_port = 0;
};

} // namespace zel::devservice
