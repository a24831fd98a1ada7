#pragma once

#include <QWindow>

namespace zel::cloud::client {

class Configuration;
class ViewModels;

// An empty window in place of the QML main window: it shows itself when built, as the real one does.
class DummyMainWindow : public QWindow {
    Q_OBJECT
public:
    DummyMainWindow(Configuration&, ViewModels&) { show(); }

public slots:
    void showAboutDialog() {}
};

} // namespace zel::cloud::client
