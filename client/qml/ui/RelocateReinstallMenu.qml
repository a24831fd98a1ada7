import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion
import "../js/Links.js" as Links

// The menu under a row's action button: why the product may not work, and re-installing or
// relocating it. It fills its section so that a click beside it closes it.
Item {
    id: menu
    objectName: "qmlRelocateReinstallMenu"
    property var row: ({})
    property Item button: null
    property bool alignLeft: false
    property int cardWidth: 0
    readonly property int menuWidth: cardWidth > 0 && cardWidth - 10 < 200 ? Math.max(1, cardWidth - 10) : 200
    readonly property point buttonAt: button ? button.mapToItem(menu, 0, 0) : Qt.point(0, 0)
    readonly property bool above: button ? buttonAt.y + button.height + 8 + fullHeight > height : false
    readonly property int fullHeight: content.height + 20
    property bool open: false
    signal reinstallClicked(string downloadID, string upid)
    signal relocateClicked(var row)
    signal closed()

    function close() {
        if (!open)
            return
        open = false
        closeTimer.start()
    }

    Component.onCompleted: open = true

    Timer {
        id: closeTimer
        interval: 75
        onTriggered: menu.closed()
    }
    MouseArea {
        anchors.fill: parent
        onClicked: menu.close()
    }

    Item {
        id: box
        objectName: "qmlRelocateReinstallMenuBox"
        width: menu.menuWidth
        x: !menu.button ? 0 : Math.max(0, Math.min(menu.width - width,
               menu.alignLeft ? menu.buttonAt.x : menu.buttonAt.x + menu.button.width - width))
        y: !menu.button ? 0 : (menu.above ? menu.buttonAt.y - 8 - height : menu.buttonAt.y + menu.button.height + 8)
        height: menu.open ? menu.fullHeight : 0
        opacity: menu.open ? 1 : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 75 } }
        Behavior on opacity { NumberAnimation { duration: 75 } }
        MouseArea { anchors.fill: parent }

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: ClientStyle.colors.white
            border.color: ClientStyle.colors.borderColor
        }
        Column {
            id: content
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8
            Text {
                objectName: "qmlRelocateReinstallMenuText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: ClientStyle.colors.zelBlueLink
                text: menu.row.failureReason
                      ? menu.row.failureReason
                      : qsTr("If you experience trouble using %1, you can try to solve these issues by reinstalling the latest version.")
                            .arg(Conversion.escapeHtml(menu.row.name)) + backend.i18n.workaroundString
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                onLinkActivated: Links.open(link)
            }
            Rectangle {
                width: parent.width
                height: 1
                color: ClientStyle.colors.borderColor
            }
            Row {
                spacing: 16
                Item {
                    objectName: "qmlRelocateReinstallMenuReinstall"
                    visible: menu.row.artifactAvailable === true
                    width: reinstallLabel.width
                    height: 24
                    ButtonTable {
                        id: reinstallLabel
                        anchors.verticalCenter: parent.verticalCenter
                        mouseArea: reinstallArea
                        icon: ClientStyle.iconCode.update
                        text: qsTr("REINSTALL") + backend.i18n.workaroundString
                    }
                    MouseArea {
                        id: reinstallArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            menu.reinstallClicked(menu.row.downloadID, menu.row.upid)
                            menu.close()
                        }
                    }
                }
                Item {
                    objectName: "qmlRelocateReinstallMenuRelocate"
                    visible: menu.row.status === 26
                    width: relocateLabel.width
                    height: 24
                    ButtonTable {
                        id: relocateLabel
                        anchors.verticalCenter: parent.verticalCenter
                        mouseArea: relocateArea
                        icon: ClientStyle.iconCode.folder
                        text: qsTr("RELOCATE") + backend.i18n.workaroundString
                    }
                    MouseArea {
                        id: relocateArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            menu.relocateClicked(menu.row)
                            menu.close()
                        }
                    }
                }
            }
        }
    }
    Text {
        objectName: "qmlRelocateReinstallMenuCaret"
        visible: menu.open && menu.button !== null
        x: box.x + (menu.alignLeft ? 12 : box.width - width - 12)
        y: menu.above ? box.y + box.height - 4 : box.y - height + 4
        text: menu.above ? ClientStyle.iconCode.caretDown : ClientStyle.iconCode.caretUp
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 12
    }
}
