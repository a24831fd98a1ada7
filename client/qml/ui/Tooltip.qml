import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/TooltipCreator.js" as TooltipCreator

// A tooltip for the item it is placed in: shown 300 ms after the pointer enters, closed when it
// leaves. It can underline a text target with dots.
MouseArea {
    id: tooltip
    property string text: ""
    // "above", "below", "leftAlign" or "rightAlign" of the target
    property string position: "above"
    property int fixedWidth: 0
    property bool dottedUnderline: false
    property var box: null
    readonly property bool shown: box !== null

    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    onTextChanged: if (box) box.text = text
    onContainsMouseChanged: {
        if (containsMouse) {
            delay.restart()
        } else {
            delay.stop()
            close()
        }
    }
    Component.onDestruction: close()

    function open() {
        if (!box && text !== "")
            box = TooltipCreator.create(boxComponent, tooltip, text, position, fixedWidth)
    }
    function close() {
        if (box) {
            box.destroy()
            box = null
        }
    }

    Timer {
        id: delay
        interval: 300
        onTriggered: tooltip.open()
    }
    Component {
        id: boxComponent
        TooltipBox {}
    }
    LoadWhenShown {
        visible: tooltip.dottedUnderline
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.bottom
        height: 2
        sourceComponent: Image {
            fillMode: Image.TileHorizontally
            source: "qrc:/images/dots.png"
        }
    }
}
