import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

Rectangle {
    id: root
    width: 450
    height: 165
    color: "#ffffff"

    readonly property color mainButtonColor: "#3e8cbb"
    readonly property color mainButtonHoverColor: "#376895"
    readonly property color secondaryButtonHoverColor: "#eeeeee"
    readonly property color errorColor: "#ee383f"
    readonly property color borderColor: "#cccccc"
    readonly property color black80: "#CC000000"
    readonly property color black60: "#99000000"
    readonly property bool isWindows: Qt.platform.os === "windows"

    FontLoader { id: robotoRegular; source: "qrc:/Roboto-Regular.ttf" }
    FontLoader { id: robotoBold; source: "qrc:/Roboto-Bold.ttf" }
    FontLoader { id: robotoBlack; source: "qrc:/Roboto-Black.ttf" }
    FontLoader { id: robotoLight; source: "qrc:/Roboto-Light.ttf" }
    FontLoader { id: iconFont; source: "qrc:/UpshiftIcons.ttf" }

    // The logo line: everything below hangs from it.
    Item {
        id: logoLine
        x: 16
        y: 24
        width: 0
        height: 0
    }

    Text {
        objectName: "logo"
        text: "ORVANE"
        anchors.left: logoLine.left
        anchors.verticalCenter: logoLine.verticalCenter
        horizontalAlignment: Text.AlignLeft
        font.family: robotoBlack.name
        font.weight: Font.Black
        font.pixelSize: 17
    }

    Item {
        id: progressArea
        objectName: "progressArea"
        visible: helper.error === ""
        anchors.left: logoLine.left
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.top: logoLine.top
        height: parent.height - y

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            anchors.top: parent.top
            anchors.topMargin: 24
            anchors.left: parent.left
            anchors.right: parent.right
            height: 10
            minimumValue: 0
            maximumValue: 1
            indeterminate: root.isWindows
            value: root.isWindows ? 0 : helper.progress
            style: root.isWindows ? null : barStyle

            Component {
                id: barStyle
                ProgressBarStyle {
                    background: Rectangle {
                        color: "#ffffff"
                        border.color: root.borderColor
                        border.width: 1
                        radius: 2
                        implicitHeight: 10
                    }
                    progress: Rectangle {
                        color: root.mainButtonColor
                        radius: 2
                    }
                }
            }
        }

        Text {
            id: title
            anchors.top: progressBar.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            text: "Installing update..."
            font.family: robotoRegular.name
            font.pixelSize: 11
            color: root.black60
        }

        Text {
            objectName: "percentage"
            visible: !root.isWindows
            anchors.top: title.top
            anchors.right: parent.right
            text: "%1 %".arg((helper.progress * 100).toFixed(0))
            font.family: robotoRegular.name
            font.pixelSize: 11
            color: root.black60
        }

        Rectangle {
            anchors.top: title.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            height: notice.height + 16
            color: "#1A3e8cbb"
            border.color: "#993e8cbb"
            border.width: 1

            Text {
                id: notice
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                text: "Orvane will restart once installation is complete. This might take a few minutes."
                font.family: robotoRegular.name
                font.pixelSize: 12
                color: root.black80
                lineHeight: 1.2
                wrapMode: Text.WordWrap
            }
        }
    }

    Item {
        id: errorArea
        objectName: "errorArea"
        visible: helper.error !== ""
        anchors.left: logoLine.left
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.top: logoLine.top
        anchors.topMargin: 24
        height: parent.height - y

        Rectangle {
            id: errorBox
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: errorText.height + 20
            color: "#1Aee383f"
            border.color: "#99ee383f"
            border.width: 1

            Text {
                id: errorText
                objectName: "errorText"
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                text: helper.error
                textFormat: Text.StyledText
                font.family: robotoRegular.name
                font.pixelSize: 12
                color: root.errorColor
                linkColor: root.mainButtonColor
                lineHeight: 1.2
                wrapMode: Text.WordWrap
                onLinkActivated: Qt.openUrlExternally(link)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        Rectangle {
            id: retryButton
            objectName: "retryButton"
            visible: helper.error !== "" && helper.canBeRetried
            anchors.top: errorBox.bottom
            anchors.topMargin: 16
            anchors.right: parent.right
            width: retryLabel.width + retryIcon.width + 37
            height: retryLabel.height * 1.8
            radius: 2
            color: retryMouse.containsMouse ? root.mainButtonHoverColor : root.mainButtonColor

            Text {
                id: retryIcon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue805"
                font.family: iconFont.name
                font.pixelSize: 11
                color: "#ffffff"
            }

            Text {
                id: retryLabel
                anchors.left: retryIcon.right
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: "RETRY"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: 13
                color: "#ffffff"
            }

            MouseArea {
                id: retryMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: helper.retry()
            }
        }

        Rectangle {
            id: closeButton
            objectName: "closeButton"
            readonly property bool secondary: retryButton.visible
            visible: helper.error !== ""
            anchors.top: errorBox.bottom
            anchors.topMargin: 16
            anchors.right: secondary ? retryButton.left : parent.right
            anchors.rightMargin: secondary ? 10 : 0
            width: closeLabel.width * 1.8
            height: closeLabel.height * 1.8
            radius: 2
            color: secondary ? (closeMouse.containsMouse ? root.secondaryButtonHoverColor : "transparent")
                             : (closeMouse.containsMouse ? root.mainButtonHoverColor : root.mainButtonColor)

            Text {
                id: closeLabel
                anchors.centerIn: parent
                text: "CLOSE"
                font.family: closeButton.secondary ? robotoRegular.name : robotoBold.name
                font.bold: !closeButton.secondary
                font.pixelSize: 13
                color: closeButton.secondary ? root.mainButtonColor : "#ffffff"
            }

            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: helper.close()
            }
        }
    }
}
