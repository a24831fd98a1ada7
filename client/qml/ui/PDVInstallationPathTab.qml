import QtQuick 2.7
import com.velmora.client.Style 1.0

// Where the product's parts lie; only the folders it has.
Column {
    id: tab
    property var panel
    spacing: 12
    Repeater {
        model: [{ label: qsTr("Application location"), path: tab.panel.installDir, name: "Install" },
                { label: qsTr("Content location"), path: tab.panel.contentDir, name: "Content" },
                { label: qsTr("VST32 location"), path: tab.panel.installDirVst, name: "Vst" },
                { label: qsTr("VST64 location"), path: tab.panel.installDirVst64, name: "Vst64" }]
        Column {
            objectName: "qmlPDVPath" + modelData.name
            visible: modelData.path !== ""
            width: tab.width
            spacing: 2
            Text {
                text: modelData.label + backend.i18n.workaroundString
                color: ClientStyle.colors.secondary
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.small
            }
            Text {
                objectName: "qmlPDVPath" + modelData.name + "Value"
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: modelData.path
                textFormat: Text.PlainText
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
        }
    }
}
