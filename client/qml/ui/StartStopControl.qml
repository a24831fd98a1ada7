import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../js/AvailableProducts.js" as AvailableProducts

// Pause or resume and cancel of a queued, running or paused download. Does nothing for a row
// without an installer artifact.
Row {
    id: control
    property string prefix: ""
    property int status: 0
    property bool artifactAvailable: true
    signal pauseClicked()
    signal resumeClicked()
    signal cancelClicked()

    visible: AvailableProducts.hasStartStop(status)
    spacing: 8
    Text {
        objectName: control.prefix + "PauseResume"
        text: AvailableProducts.isPaused(control.status) ? ClientStyle.iconCode.play : ClientStyle.iconCode.pauseCircle
        color: pauseArea.containsMouse ? ClientStyle.colors.buttonBlue : ClientStyle.colors.black50
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 14
        MouseArea {
            id: pauseArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!control.artifactAvailable)
                    return
                if (AvailableProducts.isPaused(control.status))
                    control.resumeClicked()
                else
                    control.pauseClicked()
            }
        }
    }
    Text {
        objectName: control.prefix + "Cancel"
        text: ClientStyle.iconCode.abortCircle
        color: cancelArea.containsMouse ? ClientStyle.colors.error : ClientStyle.colors.black50
        font.family: ClientStyle.fonts.zelIconFont.name
        font.pixelSize: 14
        MouseArea {
            id: cancelArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: if (control.artifactAvailable) control.cancelClicked()
        }
    }
}
