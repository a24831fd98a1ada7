import QtQuick 2.7
import QtGraphicalEffects 1.0
import com.velmora.client.Types 1.0
import com.velmora.client.Style 1.0
import "ui"

// The frame every screen sits in, from bottom to top: the content (sign-in or the signed-in
// frame), the update layer, the start-up error layer.
Item {
    id: form
    objectName: "qmlMainForm"
    readonly property bool signedIn: backend.login.authenticationState === LogInViewModel.Authenticated
    readonly property bool popupVisible: welcomePopup.visible

    state: popupVisible ? "popupEnabled" : "popupDisabled"
    states: [
        State { name: "popupEnabled" },
        State { name: "popupDisabled" }
    ]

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

            Item {
                id: sections
                objectName: "qmlSectionsTab"
                property int currentIndex: sidebar.currentIndex
                anchors.top: header.bottom
                anchors.left: sidebar.right
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                enabled: form.state === "popupDisabled"
            }

            MainHeader {
                id: header
                objectName: "qmlMainHeader"
                width: parent.width
                enabled: form.state === "popupDisabled"
                onAboutRequested: backend.about.showAboutDialog()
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
        }
    }

    LoginLayout {
        id: updateLayer
        objectName: "qmlUpdateLayer"
        anchors.fill: parent
        visible: !backend.selfUpdate.upToDate
        busy: backend.preferences.hideWelcomeScreen
        WelcomeScreen {
            y: 60 - 30
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !backend.preferences.hideWelcomeScreen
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
}
