import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../js/Links.js" as Links

// One labelled value of the detail panel, with an optional link glyph.
Row {
    id: infoRow
    property string label: ""
    property string value: ""
    property string link: ""
    spacing: 6
    Text {
        text: infoRow.label
        color: ClientStyle.colors.secondary
        font.family: ClientStyle.fonts.medium.name
        font.weight: Font.Medium
        font.pixelSize: ClientStyle.fontSize.small
    }
    Text {
        objectName: infoRow.objectName + "Value"
        text: infoRow.value
        textFormat: Text.PlainText
        color: ClientStyle.colors.regular
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.small
    }
    Text {
        objectName: infoRow.objectName + "Link"
        visible: infoRow.link !== ""
        text: ClientStyle.iconCode.extLink
        color: linkArea.containsMouse ? ClientStyle.colors.buttonBlueHover : ClientStyle.colors.zelBlueLink
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 10
        anchors.verticalCenter: parent.verticalCenter
        MouseArea {
            id: linkArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Links.open(infoRow.link)
        }
    }
}
