import QtQuick 2.7
import com.velmora.client.Style 1.0

// The account button's menu: who is signed in, the preferences and signing out.
Rectangle {
    id: menu
    objectName: "qmlUserMenu"
    property bool open: false
    readonly property string userName: backend.preferences.lastLoggedInUsername
    readonly property int fullHeight: column.height + 20
    signal preferencesRequested()
    signal loggedOut()

    width: userName !== "" ? 240 : 150
    height: open ? fullHeight : 0
    opacity: open ? 1 : 0
    visible: opacity > 0
    clip: true
    color: ClientStyle.colors.white
    border.width: 1
    border.color: ClientStyle.colors.borderColor
    Behavior on height { NumberAnimation { duration: 75 } }
    Behavior on opacity { NumberAnimation { duration: 75 } }

    // Clicks between the entries stay in the menu.
    MouseArea { anchors.fill: parent }

    Column {
        id: column
        y: 10
        width: parent.width
        Item {
            width: parent.width
            height: 44
            Column {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                Text {
                    text: qsTr("Logged in as:") + backend.i18n.workaroundString
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
                Text {
                    objectName: "qmlUserMenuUserName"
                    width: parent.width
                    text: menu.userName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ClientStyle.colors.regular
                    font.family: ClientStyle.fonts.medium.name
                    font.weight: Font.Medium
                    font.pixelSize: ClientStyle.fontSize.regular
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: ClientStyle.colors.borderColor }
        MenuEntry {
            objectName: "qmlUserMenuPreferences"
            text: qsTr("Preferences") + backend.i18n.workaroundString
            onClicked: {
                menu.open = false
                menu.preferencesRequested()
            }
        }
        MenuEntry {
            objectName: "qmlUserMenuLogOut"
            text: qsTr("Log Out") + backend.i18n.workaroundString
            onClicked: {
                menu.open = false
                backend.login.logout()
                menu.loggedOut()
            }
        }
    }
}
