import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../js/Links.js" as Links

// A white box with an arrow to its left and a small red text, beside the field it is about. The
// box is made when there is first something to say.
Item {
    id: tooltip
    property string text: ""

    visible: text !== ""
    width: 150
    height: content.height

    LoadWhenShown {
        id: content
        width: parent.width
        sourceComponent: Item {
            height: box.height
            Rectangle {
                width: 10
                height: 10
                rotation: 45
                x: -4
                y: box.height / 2 - 5
                color: ClientStyle.colors.white
            }
            Rectangle {
                id: box
                width: parent.width
                height: label.implicitHeight + 16
                radius: 2
                color: ClientStyle.colors.white
                Text {
                    id: label
                    x: 8
                    y: 8
                    width: parent.width - 16
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    text: tooltip.text
                    color: ClientStyle.colors.error
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.xsmall
                    linkColor: ClientStyle.colors.zelBlueLink
                    onLinkActivated: Links.open(link)
                }
            }
        }
    }
}
