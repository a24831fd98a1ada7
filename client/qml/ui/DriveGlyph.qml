import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion

// The drive glyph of a product installed from a medium, with what the medium brings.
Row {
    id: drive
    property string prefix: ""
    property string name: ""
    property string mediaName: ""
    property int deploymentSource: 0
    property real downloadBytes: 0
    readonly property string tooltipText: deploymentSource === 1
        ? qsTr("%1 will be installed from your %2 hard drive.").arg(Conversion.escapeHtml(name))
              .arg(Conversion.escapeHtml(mediaName)) + backend.i18n.workaroundString
        : qsTr("The version of %1 that is on your %2 hard drive is not the latest. <br><br> A %3 update will be downloaded.")
              .arg(Conversion.escapeHtml(name)).arg(Conversion.escapeHtml(mediaName))
              .arg(Conversion.formatBytes(downloadBytes)) + backend.i18n.workaroundString

    visible: deploymentSource === 1 || deploymentSource === 2
    spacing: 2
    Text {
        objectName: drive.prefix + "Drive"
        text: ClientStyle.iconCode.drive
        color: ClientStyle.colors.black50
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 12
        Tooltip {
            objectName: drive.prefix + "DriveTooltip"
            position: "above"
            fixedWidth: 200
            text: drive.tooltipText
        }
    }
    Text {
        visible: drive.deploymentSource === 2
        text: ClientStyle.iconCode.arrowDown
        color: ClientStyle.colors.black50
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 10
        anchors.verticalCenter: parent.verticalCenter
    }
}
