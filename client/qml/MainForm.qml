import QtQuick 2.7
import com.velmora.client.Types 1.0
import com.velmora.client.Style 1.0
import "ui"
import "preferences"

// The frame every screen sits in, from bottom to top: the content (sign-in or the signed-in
// frame), the update layer, the start-up error layer, the About dialog.
Item {
    id: form
    objectName: "qmlMainForm"
    readonly property bool signedIn: backend.login.authenticationState === LogInViewModel.Authenticated
    readonly property bool popupVisible: welcomePopup.visible || preferences.visible || aboutDialog.visible
                                         || firstInstallationDialog.visible

    state: popupVisible ? "popupEnabled" : "popupDisabled"
    states: [
        State { name: "popupEnabled" },
        State { name: "popupDisabled" }
    ]

    Component.onCompleted: {
        backend.about.showAboutDialog.connect(aboutDialog.open)
        backend.preferences.showPreferencesRequested.connect(preferences.open)
    }
    Shortcut {
        sequence: StandardKey.Preferences
        onActivated: preferences.open()
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: preferences.visible || aboutDialog.visible || firstInstallationDialog.visible
        onActivated: {
            preferences.reset()
            preferences.close()
            aboutDialog.close()
            firstInstallationDialog.cancel()
        }
    }

    Item {
        id: content
        objectName: "qmlContent"
        anchors.fill: parent
        visible: backend.selfUpdate.upToDate

        Login {
            anchors.fill: parent
            visible: !form.signedIn
        }

        Item {
            id: signedInFrame
            objectName: "qmlSignedInFrame"
            anchors.fill: parent
            visible: form.signedIn

            Sidebar {
                id: sidebar
                objectName: "qmlSidebar"
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                enabled: form.state === "popupDisabled"
            }

            MainFormSections {
                id: sections
                currentIndex: sidebar.currentIndex
                anchors.top: header.bottom
                anchors.left: sidebar.right
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                enabled: form.state === "popupDisabled"
                overlayParent: form
                firstInstallationDialog: firstInstallationDialog
            }

            MainHeader {
                id: header
                objectName: "qmlMainHeader"
                width: parent.width
                enabled: form.state === "popupDisabled"
                userMenuOpen: userMenu.open
                onAboutRequested: backend.about.showAboutDialog()
                onUserMenuToggled: userMenu.open = !userMenu.open
            }
            Rectangle {
                anchors.top: header.bottom
                width: parent.width
                height: 6
                gradient: Gradient {
                    GradientStop { position: 0.0; color: ClientStyle.colors.black10 }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }

            WelcomePopup {
                id: welcomePopup
                anchors.fill: parent
                onViewProductsRequested: sidebar.select("availableFullProducts")
            }

            Preferences {
                id: preferences
                anchors.fill: parent
            }

            ErrorWarning {
                id: errorWarning
                anchors.left: sidebar.right
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                Connections {
                    target: backend.login
                    function onAuthenticationStateChanged() { if (!form.signedIn) errorWarning.hide() }
                }
            }

            MouseArea {
                objectName: "qmlUserMenuCloser"
                anchors.fill: parent
                visible: userMenu.open
                onClicked: userMenu.open = false
            }

            UserMenu {
                id: userMenu
                anchors.top: header.bottom
                // Its left edge 257 (with an e-mail address) or 167 pixels from the right edge;
                // with its width of 240 or 150 it ends 17 pixels before the edge, under the button.
                x: parent.width - (userName !== "" ? 257 : 167)
                onPreferencesRequested: preferences.open()
                onLoggedOut: errorWarning.hide()
            }
        }
    }

    LoginLayout {
        id: updateLayer
        objectName: "qmlUpdateLayer"
        anchors.fill: parent
        visible: !backend.selfUpdate.upToDate
        WelcomeScreen {
            y: 60 - 30
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !backend.preferences.hideWelcomeScreen
        }
        SelfUpdate {
            y: 60 - 30
            anchors.horizontalCenter: parent.horizontalCenter
            visible: backend.preferences.hideWelcomeScreen
        }
    }

    LoginLayout {
        id: startupErrorLayer
        objectName: "qmlStartupErrorLayer"
        anchors.fill: parent
        visible: backend.startupError.errorType !== StartupErrorViewModel.NoneErrorType
        StartupErrorOverlay {
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    AboutDialog {
        id: aboutDialog
        anchors.fill: parent
    }

    FirstInstallationConfirmationDialog {
        id: firstInstallationDialog
        anchors.fill: parent
    }
}
