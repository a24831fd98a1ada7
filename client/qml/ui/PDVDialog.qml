import QtQuick 2.7
import QtQuick.Controls 1.4 as Controls
import com.velmora.client.Style 1.0
import com.velmora.client.Types 1.0
import "js/Conversion.js" as Conversion
import "js/VersionNumber.js" as VersionNumber
import "../js/Links.js" as Links

// The detail panel of one product: it slides in from the right over a veil, shows the artwork,
// the version, the action and, in tabs, the description, the folders and the changes. It belongs
// to the section that opened it and destroys itself once it has slid out.
Item {
    id: panel
    objectName: "qmlPDVDialog"
    property string name: ""
    property string descriptionShort: ""
    property string cardIcon: ""
    property string cardIconHiRes: ""
    property string version: ""
    property string installedVersion: ""
    property string headerBackgroundColor: ""
    property string headerImage: ""
    property string headerImageHiRes: ""
    property string vendor: ""
    property string company: ""
    property string website: ""
    property string bundleName: ""
    property string upid: ""
    property string contentDir: ""
    property string installDir: ""
    property string installDirVst: ""
    property string installDirVst64: ""
    property string flavour: ""
    property string iconFlavour: ""
    property string stateFrom: ""
    property string size: ""
    property bool closing: false
    readonly property string cardIconForRatio: px === 1 ? cardIcon : cardIconHiRes
    readonly property color headerColor: cardIconForRatio === "" || !/^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(headerBackgroundColor)
                                         ? "#1d2022" : headerBackgroundColor
    readonly property bool installed: stateFrom === "installedProducts"
    readonly property string shownVersion: installed ? installedVersion : version
    readonly property var tabs: stateFrom === "installedProducts" ? ["description", "path", "changes"]
                                : stateFrom === "updates" ? (installedVersion !== "" ? ["description", "changes", "path"]
                                                                                      : ["description", "changes"])
                                : ["description", "changes"]
    property string currentTab: stateFrom === "updates" ? "changes" : "description"
    signal close()

    function hide() {
        if (closing)
            return
        closing = true
        close()
        slideOut.start()
    }

    state: stateFrom
    Component.onCompleted: {
        backend.usageLog.notifyProductDetailViewOpened()
        slideIn.start()
    }

    ParallelAnimation {
        id: slideIn
        NumberAnimation { target: veil; property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.InSine }
        NumberAnimation { target: card; property: "x"; from: panel.width + 600; to: panel.width - card.width; duration: 400
                          easing.type: Easing.InSine }
    }
    SequentialAnimation {
        id: slideOut
        ParallelAnimation {
            NumberAnimation { target: veil; property: "opacity"; to: 0; duration: 400; easing.type: Easing.InSine }
            NumberAnimation { target: card; property: "x"; to: panel.width + 600; duration: 400; easing.type: Easing.InSine }
        }
        ScriptAction { script: panel.destroy() }
    }

    Rectangle {
        id: veil
        objectName: "qmlPDVVeil"
        anchors.fill: parent
        color: ClientStyle.colors.white50
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: panel.hide()
        }
    }

    Rectangle {
        id: card
        objectName: "qmlPDVPanel"
        x: panel.width + 600
        width: 400
        height: panel.height
        color: ClientStyle.colors.white
        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Rectangle {
            id: headerStrip
            objectName: "qmlPDVHeader"
            width: parent.width
            height: 56
            color: panel.headerColor
            ProductImage {
                width: 114
                height: 56
                image: panel.cardIcon
                imageHiRes: panel.cardIconHiRes
                name: panel.name
                initialsSize: 18
            }
            Image {
                id: logo
                x: 114
                y: 3
                width: Math.min(321, parent.width - 114 - 30)
                height: 50
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                source: px !== 1 && panel.headerImageHiRes !== "" ? panel.headerImageHiRes : panel.headerImage
            }
            Text {
                objectName: "qmlPDVName"
                visible: logo.status !== Image.Ready
                x: 126
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 40
                text: panel.name
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                lineHeight: 18
                lineHeightMode: Text.FixedHeight
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.light.name
                font.weight: Font.Light
                font.pixelSize: 18
            }
            Text {
                objectName: "qmlPDVClose"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: ClientStyle.iconCode.close
                color: ClientStyle.colors.white
                opacity: closeArea.containsMouse ? 1 : 0.5
                font.family: ClientStyle.fonts.zelIconFont.name
                font.pixelSize: 14
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    anchors.margins: -6
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.hide()
                }
            }
        }

        Item {
            id: versionLine
            objectName: "qmlPDVVersionLine"
            anchors.top: headerStrip.bottom
            width: parent.width
            height: panel.shownVersion !== "" || panel.installed ? 56 : 0
            visible: height > 0
            Column {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.shownVersion !== ""
                Text {
                    text: qsTr("Version") + backend.i18n.workaroundString
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.bold.name
                    font.weight: Font.Bold
                    font.pixelSize: ClientStyle.fontSize.xsmall
                }
                Text {
                    objectName: "qmlPDVVersion"
                    text: panel.shownVersion
                    textFormat: Text.PlainText
                    color: ClientStyle.colors.regular
                    font.family: ClientStyle.fonts.light.name
                    font.weight: Font.Light
                    font.pixelSize: 18
                }
            }
            Rectangle {
                objectName: "qmlPDVMainButton"
                visible: panel.installed
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                height: 32
                width: mainButtonContent.width + 24
                radius: 2
                color: panel.iconFlavour === ClientStyle.iconCode.warning ? ClientStyle.colors.warning : panel.headerColor
                Row {
                    id: mainButtonContent
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        readonly property bool player: panel.iconFlavour === ClientStyle.iconCode.player
                                                       || panel.iconFlavour === ClientStyle.iconCode.playerRetina
                        anchors.verticalCenter: parent.verticalCenter
                        text: player ? (px === 1 ? ClientStyle.iconCode.player : ClientStyle.iconCode.playerRetina) : panel.iconFlavour
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.zelIconFont.name
                        font.pixelSize: player && px === 1 ? 13 : 12
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.flavour
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.medium.name
                        font.weight: Font.Medium
                        font.pixelSize: ClientStyle.fontSize.small
                    }
                }
            }
        }

        Item {
            id: tabBar
            anchors.top: versionLine.bottom
            width: parent.width
            height: 36
            Row {
                x: 20
                height: parent.height
                spacing: 20
                Repeater {
                    model: panel.tabs
                    Item {
                        objectName: "qmlPDVTab_" + modelData
                        readonly property bool selected: panel.currentTab === modelData
                        width: tabTitle.implicitWidth
                        height: parent.height
                        Text {
                            id: tabTitle
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData === "description" ? qsTr("Product Description") + backend.i18n.workaroundString
                                  : modelData === "path" ? qsTr("Installation Path") + backend.i18n.workaroundString
                                  : qsTr("Changes") + backend.i18n.workaroundString
                            color: parent.selected ? ClientStyle.colors.regular : ClientStyle.colors.secondary
                            font.family: ClientStyle.fonts.medium.name
                            font.weight: Font.Medium
                            font.pixelSize: ClientStyle.fontSize.small
                        }
                        Rectangle {
                            visible: parent.selected
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 4
                            color: panel.headerColor
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: panel.currentTab = modelData
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ClientStyle.colors.borderColor
            }
        }

        Flickable {
            id: body
            anchors.top: tabBar.bottom
            anchors.bottom: agreement.visible ? agreement.top : parent.bottom
            width: parent.width
            clip: true
            contentHeight: pages.height + 40
            Item {
                id: pages
                x: 20
                y: 20
                width: body.width - 40
                height: Math.max(descriptionTab.visible ? descriptionTab.height : 0, pathTab.visible ? pathTab.height : 0,
                                 changesTab.visible ? changesTab.height : 0)
                PDVDescriptionTab {
                    id: descriptionTab
                    objectName: "qmlPDVDescriptionTab"
                    width: parent.width
                    visible: panel.currentTab === "description"
                    panel: panel
                }
                PDVInstallationPathTab {
                    id: pathTab
                    objectName: "qmlPDVPathTab"
                    width: parent.width
                    visible: panel.currentTab === "path"
                    panel: panel
                }
                PDVChangesTab {
                    id: changesTab
                    objectName: "qmlPDVChangesTab"
                    width: parent.width
                    visible: panel.currentTab === "changes"
                    upid: panel.upid
                    fromVersion: panel.stateFrom === "updates" ? VersionNumber.incrementMicro(panel.installedVersion) : ""
                    toVersion: panel.installed ? panel.installedVersion : panel.version
                }
            }
        }

        Item {
            id: agreement
            visible: panel.stateFrom === "fullProducts"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 48
            Rectangle {
                width: parent.width
                height: 1
                color: ClientStyle.colors.borderColor
            }
            Text {
                objectName: "qmlPDVAgreement"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: ClientStyle.colors.zelBlueLink
                text: qsTr("By installing this product, you agree with the ") + "<a href=\"" + Links.eula + "\">"
                      + qsTr("EULA") + "</a>" + qsTr(" and ") + "<a href=\"" + Links.terms + "\">"
                      + qsTr("terms and conditions") + "</a>." + backend.i18n.workaroundString
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.light.name
                font.weight: Font.Light
                font.pixelSize: ClientStyle.fontSize.small
                onLinkActivated: Links.open(link)
            }
        }
    }
}
