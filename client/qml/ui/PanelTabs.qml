import QtQuick 2.7
import com.velmora.client.Style 1.0

// A row of tab titles; the selected one is underlined in blue.
Row {
    id: tabs
    property var titles: []
    property int currentIndex: 0
    property string objectNamePrefix: ""
    spacing: 24

    Repeater {
        model: tabs.titles
        Item {
            objectName: tabs.objectNamePrefix + index
            width: title.implicitWidth
            height: 28
            Text {
                id: title
                text: modelData
                color: index === tabs.currentIndex ? ClientStyle.colors.regular : ClientStyle.colors.secondary
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.regular
            }
            Rectangle {
                visible: index === tabs.currentIndex
                anchors.bottom: parent.bottom
                width: parent.width
                height: 2
                color: ClientStyle.colors.buttonBlue
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tabs.currentIndex = index
            }
        }
    }
}
