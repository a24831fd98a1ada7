import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"

// The section list at the left of the signed-in frame.
Rectangle {
    id: sidebar
    // The section index the product sections show.
    property int currentIndex: 0
    property bool fullProductsCountReported: false
    property bool updatesCountReported: false

    function select(name) {
        for (var i = 0; i < entries.count; ++i) {
            if (entries.get(i).name === name) {
                currentIndex = entries.get(i).sectionIndex
                return true
            }
        }
        return false
    }
    function countOf(name) {
        if (name === "availableFullProducts")
            return fullProductsCountReported ? backend.fullProductsModel.deployableCount : 0
        if (name === "availableUpdates")
            return updatesCountReported ? backend.updatesModel.deployableCount : 0
        return 0
    }

    width: 200
    color: ClientStyle.colors.sidebarBg

    Connections {
        target: backend.fullProductsModel
        function onDeployableCountChanged() { sidebar.fullProductsCountReported = true }
    }
    Connections {
        target: backend.updatesModel
        function onDeployableCountChanged() { sidebar.updatesCountReported = true }
    }

    Rectangle {
        width: 1
        height: parent.height
        anchors.right: parent.right
        color: ClientStyle.colors.borderColor
    }

    ListModel {
        id: entries
        objectName: "qmlSidebarMenuItemModel"
        ListElement { name: "availableFullProducts"; sectionIndex: 2 }
        ListElement { name: "availableUpdates"; sectionIndex: 1 }
        ListElement { name: "installedProducts"; sectionIndex: 0 }
    }

    Column {
        y: 16
        width: parent.width - 1
        Text {
            x: 16
            height: 24
            text: qsTr("Software") + backend.i18n.workaroundString
            color: ClientStyle.colors.black50
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: 10
            font.capitalization: Font.AllUppercase
        }
        Repeater {
            model: entries
            delegate: Rectangle {
                id: entry
                objectName: "qmlSidebarEntry_" + model.name
                readonly property bool selected: sidebar.currentIndex === model.sectionIndex
                readonly property int count: sidebar.countOf(model.name)
                property bool flashing: false
                width: parent.width
                height: 32
                color: flashing ? ClientStyle.colors.zelVeryLightBlue : (selected ? ClientStyle.colors.black05 : "transparent")
                Rectangle {
                    visible: entry.selected
                    width: 4
                    height: parent.height
                    color: ClientStyle.colors.zelBlue
                }
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.name === "availableFullProducts" ? qsTr("Not installed") + backend.i18n.workaroundString
                        : model.name === "availableUpdates" ? qsTr("Available updates") + backend.i18n.workaroundString
                        : qsTr("Installed products") + backend.i18n.workaroundString
                    color: ClientStyle.colors.sidebarText
                    font.family: entry.selected ? ClientStyle.fonts.medium.name : ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.regular
                }
                Text {
                    objectName: "qmlSidebarCount_" + model.name
                    visible: entry.count > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.count
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
                Timer {
                    interval: 600
                    running: entry.flashing
                    onTriggered: entry.flashing = false
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        sidebar.currentIndex = model.sectionIndex
                        entry.flashing = true
                    }
                }
            }
        }
    }
}
