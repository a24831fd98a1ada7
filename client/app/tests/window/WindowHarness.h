#pragma once

// The window tests' fixture: a MainWindow from its real parts in a real window. Fails the test on
// any QML warning and saves screenshots into the build folder.
#include "MainWindowParts.h"

#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace zel::cloud::client::test {

// Spins the event loop until the condition holds or the bound passes; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int ms = 60000);
QUrl folder(const char* path);
// Made-up identifiers, distinct per number.
QString upidOf(int n);
QString downloadIdOf(int n);

class WindowTest : public ::testing::Test, protected MainWindowParts {
protected:
    WindowTest();
    ~WindowTest() override;

    // Builds the window as the start-up step does, after the test has prepared the configuration,
    // and waits until it is shown and active.
    MainWindow& open();
    // The check switched off, as a developer's client runs: it answers up to date at once.
    void makeUpToDate()
    {
        qputenv("ZEL_CLIENT_SELF_UPDATE", "skip");
        selfUpdateCheck.start();
        qunsetenv("ZEL_CLIENT_SELF_UPDATE");
    }

    // Lets the queued hops between the threads run.
    void settle();
    QVariant storedInFile(const QString& key);

    QQuickItem* item(const char* objectName) const;
    QVariant property(const char* objectName, const char* name) const { return item(objectName)->property(name); }
    bool shows(const char* objectName) const { return item(objectName)->isVisible(); }
    void click(const char* objectName);
    void typeInto(const char* objectName, const QString& text);
    void screenshot(const QString& name);

    // Items made by views and dialogs come and go: these find one by name at the moment of asking,
    // or once it has appeared (within two seconds; a missing item fails the test).
    QQuickItem* maybeItem(const QString& objectName) const;
    QQuickItem* named(const QString& objectName) const;
    void clickOn(QQuickItem* target);
    // The sidebar's index: 0 installed, 1 updates, 2 not installed.
    void showSection(int index);
};

} // namespace zel::cloud::client::test
