import QtQuick 2.7
import com.velmora.client.Style 1.0

// A blue button for an action on many products: a glyph at the left and a bold label.
Rectangle {
    id: button
    property alias text: label.text
    property alias icon: glyph.text
    signal clicked()

    height: 32
    implicitWidth: label.x + label.implicitWidth + 14
    radius: 2
    color: !enabled ? ClientStyle.colors.disabled : (area.containsMouse ? ClientStyle.colors.buttonBlueHover : ClientStyle.colors.buttonBlue)

    Text {
        id: glyph
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 12
    }
    Text {
        id: label
        x: glyph.x + glyph.width + 8
        anchors.verticalCenter: parent.verticalCenter
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.bold.name
        font.weight: Font.Bold
        font.pixelSize: ClientStyle.fontSize.regular
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
