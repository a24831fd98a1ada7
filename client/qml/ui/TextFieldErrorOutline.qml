import QtQuick 2.7
import com.velmora.client.Style 1.0

// A 40-pixel text field whose outline turns red while it is in error. A bare text input under the
// members of the controls' text field (so that it is read and driven by the same names), without
// the style objects, touch handles and menu machinery that each of those holds: its edit menu is
// made the first time it is asked for.
FocusScope {
    id: field
    property bool inError: false

    // What a styled control carries; this field draws itself.
    property Component style: null
    property QtObject __style: null
    property Item __panel: null
    property var styleHints
    property QtObject __styleData: null

    readonly property alias acceptableInput: input.acceptableInput
    property alias activeFocusOnPress: input.activeFocusOnPress
    readonly property alias canPaste: input.canPaste
    readonly property alias canRedo: input.canRedo
    readonly property alias canUndo: input.canUndo
    property alias textColor: input.color
    property alias cursorPosition: input.cursorPosition
    readonly property alias cursorRectangle: input.cursorRectangle
    readonly property alias displayText: input.displayText
    property alias echoMode: input.echoMode
    property alias font: input.font
    property alias horizontalAlignment: input.horizontalAlignment
    readonly property alias effectiveHorizontalAlignment: input.effectiveHorizontalAlignment
    property alias verticalAlignment: input.verticalAlignment
    property alias inputMask: input.inputMask
    readonly property bool inputMethodComposing: !!input.inputMethodComposing
    property alias inputMethodHints: input.inputMethodHints
    readonly property alias length: input.length
    property alias maximumLength: input.maximumLength
    property alias placeholderText: placeholder.text
    property alias readOnly: input.readOnly
    property bool selectByMouse: true
    readonly property alias selectedText: input.selectedText
    readonly property alias selectionEnd: input.selectionEnd
    readonly property alias selectionStart: input.selectionStart
    property alias text: input.text
    property alias validator: input.validator
    property Component menu: editMenu
    readonly property alias hovered: pointer.containsMouse
    property alias __contentHeight: input.contentHeight
    property alias __contentWidth: input.contentWidth
    property alias __baselineOffset: input.baselineOffset

    signal accepted()
    signal editingFinished()

    function copy() { input.copy() }
    function cut() { input.cut() }
    function deselect() { input.deselect() }
    function getText(start, end) { return input.getText(start, end) }
    function insert(position, text) { input.insert(position, text) }
    function isRightToLeft(start, end) { return input.isRightToLeft(start, end) }
    function paste() { input.paste() }
    function redo() { input.redo() }
    function remove(start, end) { input.remove(start, end) }
    function select(start, end) { input.select(start, end) }
    function selectAll() { input.selectAll() }
    function selectWord() { input.selectWord() }
    function undo() { input.undo() }

    height: 40
    implicitWidth: Math.round(input.contentHeight * 8)
    implicitHeight: Math.max(25, Math.round(input.contentHeight * 1.2))
    baselineOffset: input.y + input.baselineOffset
    activeFocusOnTab: true
    Accessible.name: text
    Accessible.role: Accessible.EditableText
    Accessible.description: placeholderText
    Accessible.passwordEdit: echoMode == TextInput.Password || echoMode === TextInput.PasswordEchoOnEdit
    Accessible.readOnly: readOnly

    Rectangle {
        anchors.fill: parent
        color: ClientStyle.colors.white
        border.width: 1
        border.color: field.inError ? ClientStyle.colors.error
                                    : (field.activeFocus ? ClientStyle.colors.zelLightBlue : ClientStyle.colors.borderColor)
        radius: 2
    }

    Text {
        id: placeholder
        anchors.fill: input
        font: input.font
        horizontalAlignment: input.horizontalAlignment
        verticalAlignment: input.verticalAlignment
        opacity: !input.displayText && (!input.activeFocus || input.horizontalAlignment !== Qt.AlignHCenter) ? 1.0 : 0.0
        color: ClientStyle.colors.secondary
        clip: contentWidth > width
        elide: Text.ElideRight
        renderType: Text.NativeRendering
    }

    SystemPalette {
        id: palette
        colorGroup: field.enabled ? SystemPalette.Active : SystemPalette.Disabled
    }

    TextInput {
        id: input
        focus: true
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.regular
        verticalAlignment: Text.AlignVCenter
        color: ClientStyle.colors.regular
        selectionColor: palette.highlight
        selectedTextColor: palette.highlightedText
        passwordCharacter: Qt.styleHints.passwordMaskCharacter
        selectByMouse: field.selectByMouse
        clip: contentWidth > width
        renderType: Text.NativeRendering
        Keys.forwardTo: field
        onAccepted: field.accepted()
        onEditingFinished: field.editingFinished()

        // Hover, the text cursor shape and the edit menu; the text input takes the left button.
        MouseArea {
            id: pointer
            property QtObject editMenuInstance: null
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.IBeamCursor
            acceptedButtons: field.menu ? Qt.RightButton : Qt.NoButton
            onClicked: {
                if (input.selectionStart === input.selectionEnd)
                    input.cursorPosition = input.positionAt(mouse.x, mouse.y)
                if (input.activeFocusOnPress)
                    input.forceActiveFocus()
                if (!editMenuInstance)
                    editMenuInstance = field.menu.createObject(field, {input: input})
                if (editMenuInstance)
                    editMenuInstance.popup()
            }
        }
    }

    Component {
        id: editMenu
        TextFieldEditMenu {}
    }
}
