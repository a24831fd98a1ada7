import QtQuick 2.7 as Q

// A mouse area that takes no room while disabled, so that it never swallows clicks it would ignore.
Q.MouseArea {
    width: enabled ? implicitWidth : 0
    height: enabled ? implicitHeight : 0
    hoverEnabled: enabled
}
