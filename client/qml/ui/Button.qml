import QtQuick 2.7 as Q
import com.velmora.client.Style 1.0

// A flat button: a small grey label that turns blue under the pointer.
Q.Item {
    id: button
    property alias text: label.text
    signal clicked()

    height: 32
    implicitWidth: label.implicitWidth + 16
    width: implicitWidth

    Q.Text {
        id: label
        anchors.centerIn: parent
        color: area.containsMouse ? ClientStyle.colors.buttonBlue : ClientStyle.colors.black50
        font.family: ClientStyle.fonts.medium.name
        font.weight: Q.Font.Medium
        font.pixelSize: ClientStyle.fontSize.small
    }

    Q.MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
