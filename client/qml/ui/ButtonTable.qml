import QtQuick 2.7
import com.velmora.client.Style 1.0

// The glyph and label of a list or card button; both switch to their hover forms while the given
// mouse area is hovered.
Row {
    id: button
    property var mouseArea: null
    property string text: ""
    property string hoverText: text
    property string icon: ""
    property string hoverIcon: icon
    property color color: ClientStyle.colors.black50
    property color hoverColor: ClientStyle.colors.buttonBlue
    readonly property bool hovered: mouseArea !== null && mouseArea.containsMouse

    spacing: 6
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: button.hovered ? button.hoverIcon : button.icon
        visible: text !== ""
        color: button.hovered ? button.hoverColor : button.color
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 10
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: button.hovered ? button.hoverText : button.text
        color: button.hovered ? button.hoverColor : button.color
        font.family: ClientStyle.fonts.medium.name
        font.pixelSize: ClientStyle.fontSize.small
    }
}
