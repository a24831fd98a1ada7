#pragma once

// The suite's fixture: per case a development service with the sample catalogue on free ports,
// the test support's private Secret Service, and the places of the window's items, taken from
// the frame's fixed geometry: the header 40 high, the sidebar 200 wide with entries 32 high,
// the section header 140 high, list rows 40 high plus a 32-pixel progress line.
#include "WindowProgram.h"

#include <testsupport/PrivateSecretService.h>

#include <QCoreApplication>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>

namespace zel::cloud::client::test {

// Where the welcome screen's button shows while the window sits at its saved place.
inline const QPoint kStartUpdateButton(254, 442);
inline const QColor kButtonBlue("#3e8cbb");
// The signed-in frame's header, left of its logo text.
inline const QPoint kHeader(8, 30);
inline const QColor kHeaderColour("#2a2c2e");

// Sidebar entries: below the header, 16 pixels and the 24-pixel caption down, 32 high each.
enum class Section { NotInstalled = 0, Updates = 1, Installed = 2 };
inline QPoint sidebarEntry(Section section) { return QPoint(100, 40 + 16 + 24 + 32 * int(section) + 16); }

class WindowSuite : public ::testing::Test {
protected:
    WindowSuite()
    {
        static int argc = 1;
        static char name[] = "gui_end_to_end_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        zel::devservice::DevService::Options options;
        options.dataFile = ORVANE_DEVSERVICE_DATA;
        service = std::make_unique<zel::devservice::DevService>(options);
        service->start();
    }

    void expectNoFaults(WindowProgram& client) { EXPECT_EQ(client.faults().join('\n').toStdString(), ""); }

    zel::test::PrivateSecretService secrets;
    std::unique_ptr<zel::devservice::DevService> service;
};

} // namespace zel::cloud::client::test
