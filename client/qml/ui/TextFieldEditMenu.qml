import QtQuick 2.7
import QtQuick.Controls 1.4

// The right-click menu of a text field: the edit operations on its text input.
Menu {
    property Item input

    MenuItem {
        text: qsTr("&Undo")
        shortcut: StandardKey.Undo
        iconName: "edit-undo"
        enabled: input.canUndo
        onTriggered: input.undo()
    }
    MenuItem {
        text: qsTr("&Redo")
        shortcut: StandardKey.Redo
        iconName: "edit-redo"
        enabled: input.canRedo
        onTriggered: input.redo()
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Cu&t")
        shortcut: StandardKey.Cut
        iconName: "edit-cut"
        enabled: !input.readOnly && input.selectionStart !== input.selectionEnd
        onTriggered: {
            input.cut()
            input.select(input.cursorPosition, input.cursorPosition)
        }
    }
    MenuItem {
        text: qsTr("&Copy")
        shortcut: StandardKey.Copy
        iconName: "edit-copy"
        enabled: input.selectionStart !== input.selectionEnd
        onTriggered: {
            input.copy()
            input.select(input.cursorPosition, input.cursorPosition)
        }
    }
    MenuItem {
        text: qsTr("&Paste")
        shortcut: StandardKey.Paste
        iconName: "edit-paste"
        enabled: input.canPaste
        onTriggered: input.paste()
    }
    MenuItem {
        text: qsTr("Delete")
        shortcut: StandardKey.Delete
        iconName: "edit-delete"
        enabled: !input.readOnly && input.selectionStart !== input.selectionEnd
        onTriggered: input.remove(input.selectionStart, input.selectionEnd)
    }
    MenuItem {
        text: qsTr("Clear")
        shortcut: StandardKey.DeleteCompleteLine
        iconName: "edit-clear"
        enabled: !input.readOnly && input.length > 0
        onTriggered: input.remove(0, input.length)
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Select All")
        shortcut: StandardKey.SelectAll
        enabled: !(input.selectionStart === 0 && input.selectionEnd === input.length)
        onTriggered: input.selectAll()
    }
}
