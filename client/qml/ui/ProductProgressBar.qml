import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../js/AvailableProducts.js" as AvailableProducts

// The 4-pixel bar of a row's progress; a moving stripe while nobody knows how long it takes.
Rectangle {
    id: bar
    property int status: 0
    property real progress: 0
    property int deploymentSource: 0
    readonly property bool indeterminate: AvailableProducts.isIndeterminate(status)
    readonly property real value: AvailableProducts.barValue(status, progress, deploymentSource)

    height: 4
    clip: true
    color: ClientStyle.colors.borderColor
    Rectangle {
        objectName: "qmlProgressFill"
        visible: !bar.indeterminate
        height: parent.height
        width: Math.max(0, bar.width * bar.value)
        color: ClientStyle.colors.buttonBlue
    }
    Rectangle {
        id: stripe
        visible: bar.indeterminate
        width: 100
        height: parent.height
        color: ClientStyle.colors.buttonBlue
        NumberAnimation on x {
            running: bar.indeterminate && bar.visible
            from: -100
            to: bar.width
            duration: 2500
            loops: Animation.Infinite
        }
    }
}
