import QtQuick 2.7
import com.velmora.client.Style 1.0

// The blue main button of a form: label in bold white, an optional glyph.
Rectangle {
    id: button
    property alias text: label.text
    property string icon: ""
    property bool small: false
    property bool fullWidth: false
    readonly property alias hovered: area.containsMouse
    signal clicked()

    height: 40
    implicitWidth: label.implicitWidth + (icon ? glyph.implicitWidth + 10 : 0) + 26
    radius: 2
    color: !enabled ? ClientStyle.colors.disabled : (area.containsMouse ? ClientStyle.colors.buttonBlueHover : ClientStyle.colors.buttonBlue)

    Row {
        id: content
        spacing: 10
        anchors.verticalCenter: parent.verticalCenter
        x: button.fullWidth ? (button.width - width) / 2 : (button.small ? 13 : (button.width - width) / 2)
        Text {
            id: label
            color: ClientStyle.colors.white
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.medium
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: glyph
            visible: button.icon !== ""
            text: button.icon
            color: ClientStyle.colors.white
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
