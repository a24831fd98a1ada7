/*
 * Gives QML its view model and refuses close events through guardClose, which
 * HelperApplication::event calls too.
 */
#include "MainWindow.h"

#include "HelperViewModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlContext>

namespace zel::cloud::client::selfupdatehelper {

void guardClose(QEvent* event)
{
    // Without an application, or without its property, the result is false and the close is
    // refused.
    const QCoreApplication* application = QCoreApplication::instance();
    if (event->type() == QEvent::Close && !(application && application->property("canBeClosed").toBool()))
        event->ignore();
}

MainWindow::MainWindow(Installation* installation, WaitForProcess* waitForProcess)
    : m_viewModel(new HelperViewModel(installation, waitForProcess, this))
{
    // Set before the application loads the QML source, so its bindings find the object.
    rootContext()->setContextProperty(QStringLiteral("helper"), m_viewModel);
}

MainWindow::~MainWindow() = default;

bool MainWindow::event(QEvent* event)
{
    guardClose(event);
    return QQuickView::event(event);
}

} // namespace zel::cloud::client::selfupdatehelper
