import QtQuick 2.7
import com.velmora.client.Style 1.0

// The box a Tooltip shows.
Rectangle {
    property alias text: label.text
    property int fixedWidth: 0

    z: 1000
    width: fixedWidth > 0 ? fixedWidth : label.implicitWidth + 16
    height: label.implicitHeight + 12
    radius: 2
    color: ClientStyle.colors.black90
    Text {
        id: label
        objectName: "qmlTooltipText"
        x: 8
        y: 6
        width: parent.fixedWidth > 0 ? parent.fixedWidth - 16 : implicitWidth
        wrapMode: Text.Wrap
        color: ClientStyle.colors.white
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.small
    }
}
