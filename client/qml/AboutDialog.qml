import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"
import "js/Links.js" as Links

// The version, the team, the copyright and the licences of the programs the client ships.
Rectangle {
    id: dialog
    objectName: "qmlAboutDialog"

    function open() { visible = true }
    function close() { visible = false }

    visible: false
    color: ClientStyle.colors.popupBackground
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    // A click anywhere closes it; a link inside takes its own click first.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: dialog.close()
    }

    Rectangle {
        id: card
        width: 480
        height: 340
        anchors.centerIn: parent
        color: ClientStyle.colors.white

        Rectangle {
            id: band
            width: parent.width
            height: 120
            color: ClientStyle.colors.black
            LoadWhenShown {
                anchors.fill: parent
                sourceComponent: Item {
                    Image {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 353
                        height: 59
                        sourceSize: Qt.size(353, 59)
                        source: px > 1 ? "qrc:/images/zeldots@2x.png" : "qrc:/images/zeldots.png"
                    }
                    Text {
                        x: 30
                        y: 30
                        text: ClientStyle.iconCode.zelLogo
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.zelIconFont.name
                        font.pixelSize: 22
                    }
                    Text {
                        x: 30
                        y: 64
                        text: "ORVANE"
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.black.name
                        font.weight: Font.Black
                        font.pixelSize: 22
                    }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 30
                y: 30
                width: versionColumn.width + 20
                height: versionColumn.height + 12
                color: ClientStyle.colors.buttonBlue
                Column {
                    id: versionColumn
                    anchors.centerIn: parent
                    Text {
                        text: qsTr("Version") + backend.i18n.workaroundString
                        color: ClientStyle.colors.white80
                        font.family: ClientStyle.fonts.regular.name
                        font.pixelSize: ClientStyle.fontSize.xsmall
                    }
                    Text {
                        objectName: "qmlAboutVersion"
                        text: backend.about.version
                        textFormat: Text.PlainText
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.bold.name
                        font.weight: Font.Bold
                        font.pixelSize: ClientStyle.fontSize.regular
                    }
                }
            }
        }

        PanelTabs {
            id: tabs
            objectNamePrefix: "qmlAboutTab"
            x: 30
            anchors.top: band.bottom
            anchors.topMargin: 14
            titles: [qsTr("Copyright") + backend.i18n.workaroundString,
                     qsTr("Acknowledgements") + backend.i18n.workaroundString]
        }

        Column {
            objectName: "qmlAboutCopyright"
            visible: tabs.currentIndex === 0
            x: 30
            anchors.top: tabs.bottom
            anchors.topMargin: 14
            width: parent.width - 60
            spacing: 10
            Text {
                objectName: "qmlAboutTeam"
                width: parent.width
                text: backend.about.team
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
            Text {
                objectName: "qmlAboutCopyrightText"
                width: parent.width
                text: backend.about.copyright
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ClientStyle.colors.secondary
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.xsmall
            }
        }

        Column {
            objectName: "qmlAboutAcknowledgements"
            visible: tabs.currentIndex === 1
            x: 30
            anchors.top: tabs.bottom
            anchors.topMargin: 14
            width: parent.width - 60
            spacing: 10
            Text {
                text: qsTr("Open Source Binaries") + backend.i18n.workaroundString
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.regular
            }
            Text {
                id: notice
                objectName: "qmlAboutAriaNotice"
                // The licence is the client's own file beside the program, so it opens as it is.
                readonly property string licenceUrl: "file://" + String(backend.about.ariaLicenseFile).split("/")
                                                     .map(encodeURIComponent).join("/")
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: ClientStyle.colors.zelBlueLink
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                text: qsTr("This program downloads with %1, distributed under the %2 licence. Its source code is available %3.")
                      .arg("<a href=\"" + Links.ariaProject + "\">aria2c</a>")
                      .arg("<a href=\"licence:\">GPL2</a>")
                      .arg("<a href=\"" + Links.ariaSource + "\">" + qsTr("here") + "</a>") + backend.i18n.workaroundString
                function follow(link) {
                    if (link === "licence:")
                        Qt.openUrlExternally(licenceUrl)
                    else
                        Links.open(link)
                }
                onLinkActivated: follow(link)
            }
        }
    }
}
