import QtQuick 2.7
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import com.velmora.client.Style 1.0
import "ui"

// The frame of the screens before sign-in: background, top bar, a tagline and the content.
Item {
    id: layout
    property string tagline: qsTr("The easiest way to get all your\nmusic creation tools ready for use") + backend.i18n.workaroundString
    property bool busy: false
    default property alias content: contentArea.data

    LoadWhenShown {
        anchors.fill: parent
        sourceComponent: Item {
            Image {
                anchors.fill: parent
                source: "image://bundle/images/background.png"
                sourceSize.width: 1500
                fillMode: Image.PreserveAspectCrop
            }

            Item {
                id: topBar
                width: parent.width
                height: 40
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "ORVANE"
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.black.name
                    font.weight: Font.Black
                    font.pixelSize: 17
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: ClientStyle.iconCode.zelLogo
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 16
                }
            }
        }
    }

    Item {
        width: 656
        height: 400
        anchors.centerIn: parent
        LoadWhenShown {
            id: taglineText
            width: parent.width
            sourceComponent: Text {
                horizontalAlignment: Text.AlignHCenter
                text: layout.tagline
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.light.name
                font.weight: Font.Light
                font.pixelSize: 28
                lineHeight: 1.4
            }
        }
        Item {
            id: contentArea
            width: 400
            anchors.top: taglineText.bottom
            anchors.topMargin: 30
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    BusyIndicator {
        objectName: "qmlLoginLayoutBusyIndicator"
        anchors.centerIn: parent
        running: layout.busy
        visible: layout.busy
        // Its look (the platform's own) is made the first time it shows and kept: every window
        // holds three of these layouts, hidden while nothing is busy.
        style: null
        onVisibleChanged: if (visible && !style) style = indicatorStyle
        Component.onCompleted: if (visible) style = indicatorStyle
        Component {
            id: indicatorStyle
            BusyIndicatorStyle {}
        }
    }
}
