import QtQuick 2.7

// The root of the window: the frame fills it, and the window never gets smaller than 870 x 600.
Item {
    id: root
    width: window ? window.width : 900
    height: window ? window.height : 750

    MainForm {
        anchors.fill: parent
        onParentChanged: if (parent && window) {
            window.minimumWidth = 870
            window.minimumHeight = 600
        }
        Component.onCompleted: if (window) {
            window.minimumWidth = 870
            window.minimumHeight = 600
        }
    }
}
