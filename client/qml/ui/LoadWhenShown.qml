import QtQuick 2.7

// Makes its content the first time it shows and keeps it: content of a screen that stays hidden
// costs nothing, and a screen shown again is neither built nor its images decoded twice. What it
// makes carries no object name, as the automation keywords come from what exists after the load.
Loader {
    active: false
    onVisibleChanged: if (visible) active = true
    Component.onCompleted: if (visible) active = true
}
