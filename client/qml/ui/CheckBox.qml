import QtQuick 2.7
import QtQuick.Window 2.2
import QtQuick.Controls 1.4 as Controls
import QtQuick.Controls.Private 1.0 as Private
import com.velmora.client.Style 1.0

// The sign-in screens' check box: an 18-pixel white box that shows the check glyph while checked.
// It carries the members of the controls' check box (so that it is read and driven by the same
// names) and behaves as it does -- click, Space, focus, the partially checked state, the exclusive
// group -- but draws itself instead of holding a style with its loaders and layout; the tooltip's
// timer is made only once a tooltip is hovered.
FocusScope {
    id: checkBox

    // What a styled control carries; this check box draws itself.
    property Component style: null
    property QtObject __style: null
    property Item __panel: null
    property var styleHints
    property QtObject __styleData: null

    property bool checked: false
    property bool activeFocusOnPress: false
    property Controls.ExclusiveGroup exclusiveGroup: null
    property string text
    property string tooltip
    property var __cycleStatesHandler: __cycleCheckBoxStates
    property alias pressed: mouseArea.effectivePressed
    readonly property alias hovered: mouseArea.containsMouse
    property int checkedState: checked ? Qt.Checked : Qt.Unchecked
    property bool partiallyCheckedEnabled: false
    // True while one of checked and checkedState follows the other, so that it does not echo back.
    property bool __ignoreChecked: false
    property bool __ignoreCheckedState: false

    signal clicked

    // The box, and the gap the controls' style leaves beside it for a label.
    implicitWidth: 18 + Math.round(Private.TextSingleton.implicitHeight / 4)
    implicitHeight: 18
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked
    Accessible.checkable: true
    Accessible.description: tooltip

    onCheckedChanged: {
        if (!__ignoreChecked) {
            __ignoreCheckedState = true
            checkedState = checked ? Qt.Checked : Qt.Unchecked
            __ignoreCheckedState = false
        }
    }
    onCheckedStateChanged: {
        __ignoreChecked = true
        if (checkedState === Qt.PartiallyChecked) {
            partiallyCheckedEnabled = true
            checked = false
        } else if (!__ignoreCheckedState) {
            checked = checkedState === Qt.Checked
        }
        __ignoreChecked = false
    }
    onPartiallyCheckedEnabledChanged: {
        if (exclusiveGroup && partiallyCheckedEnabled)
            console.warn("Cannot have partially checked boxes in an ExclusiveGroup.")
    }
    onExclusiveGroupChanged: {
        if (exclusiveGroup) {
            exclusiveGroup.bindCheckable(checkBox)
            if (partiallyCheckedEnabled)
                console.warn("Cannot have partially checked boxes in an ExclusiveGroup.")
        }
    }

    function __cycleCheckBoxStates() {
        if (!partiallyCheckedEnabled) {
            checked = !checked
        } else {
            switch (checkedState) {
            case Qt.Unchecked: checkedState = Qt.Checked; break
            case Qt.Checked: checkedState = Qt.PartiallyChecked; break
            case Qt.PartiallyChecked: checkedState = Qt.Unchecked; break
            }
        }
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && !mouseArea.pressed)
            mouseArea.keyPressed = true
    }
    Keys.onReleased: {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && mouseArea.keyPressed) {
            mouseArea.keyPressed = false
            if (!exclusiveGroup || !checked)
                __cycleStatesHandler()
            clicked()
        }
    }

    Rectangle {
        width: 18
        height: 18
        radius: 2
        color: ClientStyle.colors.white
        border.width: 1
        border.color: ClientStyle.colors.borderColor
        Text {
            anchors.centerIn: parent
            visible: checkBox.checked
            text: ClientStyle.iconCode.check
            color: ClientStyle.colors.buttonBlue
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 12
        }
    }

    MouseArea {
        id: mouseArea
        property bool keyPressed: false
        property bool effectivePressed: pressed && containsMouse || keyPressed
        property QtObject tooltipTimer: null
        focus: true
        anchors.fill: parent
        hoverEnabled: Private.Settings.hoverEnabled
        enabled: !keyPressed
        onClicked: checkBox.clicked()
        onPressed: if (checkBox.activeFocusOnPress) checkBox.forceActiveFocus()
        onExited: Private.Tooltip.hideText()
        onCanceled: Private.Tooltip.hideText()
        onReleased: {
            if (containsMouse && (!exclusiveGroup || !checked))
                __cycleStatesHandler()
        }
        onContainsMouseChanged: {
            if (containsMouse && checkBox.tooltip.length && !tooltipTimer)
                tooltipTimer = tooltipTimerComponent.createObject(mouseArea)
        }
    }

    Component {
        id: tooltipTimerComponent
        Timer {
            interval: 1000
            running: mouseArea.containsMouse && !mouseArea.pressed && checkBox.tooltip.length
                     && mouseArea.Window.visibility !== Window.Hidden
            onTriggered: Private.Tooltip.showText(mouseArea, Qt.point(mouseArea.mouseX, mouseArea.mouseY), checkBox.tooltip)
        }
    }
}
