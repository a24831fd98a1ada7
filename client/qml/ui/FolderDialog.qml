import QtQuick 2.7
import QtQuick.Dialogs 1.2

// The system's folder chooser.
FileDialog {
    selectFolder: true
    selectMultiple: false
}
