import QtQuick 2.7
import com.velmora.client.Style 1.0

// One line of a drop-down menu, highlighted under the pointer.
Rectangle {
    id: entry
    property alias text: label.text
    signal clicked()

    width: parent ? parent.width : 0
    height: 36
    color: area.containsMouse ? ClientStyle.colors.black05 : "transparent"
    Text {
        id: label
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        color: area.containsMouse ? ClientStyle.colors.buttonBlue : ClientStyle.colors.regular
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.regular
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }
}
