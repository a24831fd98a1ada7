#pragma once

namespace zel::cloud::client {
class DownloadListModel;
}

namespace zel::cloud::client {

// The set of the views' models.
class ViewModels {
public:
    ViewModels(DownloadListModel&, DownloadListModel&, DownloadListModel&) {}
};

} // namespace zel::cloud::client
