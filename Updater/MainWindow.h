#pragma once

#include <QQuickView>

namespace zel::cloud::client::selfupdatehelper {

class HelperViewModel;
class Installation;
class WaitForProcess;

// The updater's only window; its view reaches the state through the context property "helper".
// A close is refused until the application allows it (its property "canBeClosed").
class MainWindow : public QQuickView {
    Q_OBJECT

public:
    // Neither step is owned.
    MainWindow(Installation* installation, WaitForProcess* waitForProcess);
    ~MainWindow() override;

    HelperViewModel* viewModel() const { return m_viewModel; }

protected:
    bool event(QEvent* event) override;

private:
    HelperViewModel* m_viewModel;
};

// Marks a close event ignored while the application does not allow closing.
void guardClose(QEvent* event);

} // namespace zel::cloud::client::selfupdatehelper
