import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"

// The dark bar over the signed-in frame: the product name, the refresh button, the account button
// and the maker's logo.
Rectangle {
    id: header
    property bool userMenuOpen: false
    signal aboutRequested()
    signal userMenuToggled()

    height: 40
    color: ClientStyle.colors.headerBg

    Text {
        x: 16
        y: 12
        text: "ORVANE"
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.black.name
        font.weight: Font.Black
        font.pixelSize: 17
        MouseArea {
            objectName: "qmlHeaderProductLogo"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.aboutRequested()
        }
    }

    Item {
        id: refreshButton
        objectName: "qmlHeaderBtnRefresh"
        width: 28
        height: 28
        anchors.right: accountButton.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        readonly property bool allowed: backend.applicationState.globalRefreshEnabled

        Text {
            id: refreshGlyph
            anchors.centerIn: parent
            text: ClientStyle.iconCode.refresh
            color: refreshArea.containsMouse && refreshButton.allowed ? ClientStyle.colors.white : ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 15
            RotationAnimation on rotation {
                id: spin
                running: false
                from: 0
                to: 360
                duration: 1500
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.7, 0, 0.7, 1, 1, 1]
                alwaysRunToEnd: true
                onStopped: if (backend.applicationState.globalRefreshRunning) start()
            }
        }
        MouseArea {
            id: refreshArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!backend.applicationState.globalRefreshEnabled)
                    return
                backend.applicationState.startGlobalRefresh()
                spin.restart()
            }
        }
        Tooltip {
            objectName: "qmlHeaderRefreshTooltip"
            position: "below"
            text: backend.applicationState.globalRefreshRunning
                  ? qsTr("Refreshing") + backend.i18n.workaroundString
                  : !backend.applicationState.globalRefreshEnabled
                    ? qsTr("Last refresh: %1").arg(Qt.formatDateTime(backend.applicationState.lastGlobalRefreshTime, Qt.DefaultLocaleShortDate)) + backend.i18n.workaroundString
                    : qsTr("Refresh") + backend.i18n.workaroundString
        }
    }

    Rectangle {
        id: accountButton
        objectName: "qmlHeaderBtnAccount"
        readonly property bool highlighted: accountArea.containsMouse || header.userMenuOpen
        width: 28
        height: 28
        radius: 14
        anchors.right: logo.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        color: "transparent"
        border.width: 1
        border.color: highlighted ? ClientStyle.colors.white : ClientStyle.colors.secondary
        Text {
            anchors.centerIn: parent
            text: ClientStyle.iconCode.user
            color: accountButton.highlighted ? ClientStyle.colors.white : ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 13
        }
        Text {
            anchors.left: parent.right
            anchors.leftMargin: 2
            anchors.verticalCenter: parent.verticalCenter
            text: ClientStyle.iconCode.caretDown
            color: accountButton.highlighted ? ClientStyle.colors.white : ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 8
        }
        MouseArea {
            id: accountArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: header.userMenuToggled()
        }
    }

    Text {
        id: logo
        objectName: "qmlHeaderLogo"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: ClientStyle.iconCode.zelLogo
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 15
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.aboutRequested()
        }
    }
}
