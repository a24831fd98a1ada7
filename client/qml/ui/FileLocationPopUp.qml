import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion

// A folder line: its header, the chosen folder's path and "BROWSE", which opens the folder chooser.
Rectangle {
    id: line
    property string header
    property url location
    property url selectedFolder: location
    signal accepted()

    // Takes a folder from the chooser: what was picked, else where the chooser stood.
    function choose(folder) {
        selectedFolder = folder
        location = folder
        accepted()
    }

    height: 52
    color: area.containsMouse ? ClientStyle.colors.black05 : "transparent"
    states: State { name: "invalidLocation" }

    // The header and BROWSE are made when the line first shows: most lines sit in dialogs that
    // stay closed. The folder's path is made with the line, as the automation keywords read it.
    LoadWhenShown {
        id: decoration
        anchors.fill: parent
        sourceComponent: Item {
            readonly property real headerBottom: headerText.y + headerText.height
            readonly property real browseX: browse.x
            Text {
                id: headerText
                x: 10
                y: 8
                text: line.header
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: 13
            }
            Row {
                id: browse
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    text: ClientStyle.iconCode.folder
                    color: browseLabel.color
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 12
                }
                Text {
                    id: browseLabel
                    text: qsTr("BROWSE") + backend.i18n.workaroundString
                    color: area.containsMouse ? ClientStyle.colors.buttonBlue : ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.medium.name
                    font.weight: Font.Medium
                    font.pixelSize: 12
                }
            }
        }
    }
    Row {
        x: 10
        y: decoration.item ? decoration.item.headerBottom + 5 : 0
        width: (decoration.item ? decoration.item.browseX : line.width) - 20
        spacing: 4
        Text {
            id: invalidGlyph
            objectName: "qmlFileLocationInvalid"
            visible: line.state === "invalidLocation"
            text: ClientStyle.iconCode.warning
            color: ClientStyle.colors.error
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 12
        }
        Text {
            objectName: "qmlFileLocationPath"
            width: parent.width - (invalidGlyph.visible ? invalidGlyph.width + parent.spacing : 0)
            text: Conversion.urlToString(line.location)
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: 12
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            chooser.active = true
            // The system dialog takes a folder only once it is open.
            chooser.item.open()
            chooser.item.folder = line.selectedFolder
        }
    }
    // The chooser is made at its first use: one per folder line at start-up would load the
    // dialogs for nothing.
    Loader {
        id: chooser
        active: false
        source: "FolderDialog.qml"
        onLoaded: {
            item.title = Qt.binding(function() { return line.header })
            item.accepted.connect(function() {
                line.choose(item.fileUrl.toString() !== "" ? item.fileUrl : item.folder)
            })
        }
    }
}
