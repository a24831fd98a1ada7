import QtQuick 2.7
import com.velmora.client.Style 1.0

// One of a group of exclusive options: a round mark and its text.
Item {
    id: option
    property bool checked: false
    property alias text: label.text
    signal clicked()

    width: mark.width + 10 + label.implicitWidth
    height: 20

    Rectangle {
        id: mark
        width: 16
        height: 16
        radius: 8
        anchors.verticalCenter: parent.verticalCenter
        border.width: 1
        border.color: option.checked ? ClientStyle.colors.buttonBlue : ClientStyle.colors.secondary
        Rectangle {
            visible: option.checked
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: ClientStyle.colors.buttonBlue
        }
    }
    Text {
        id: label
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        color: ClientStyle.colors.regular
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.regular
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: option.clicked()
    }
}
