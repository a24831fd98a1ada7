import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../js/Links.js" as Links

// The latest message the client posted, along the bottom of the product area. Information closes
// by itself after five seconds unless the pointer rests on it; the others wait for their close glyph.
Item {
    id: banner
    objectName: "qmlErrorWarning"
    property bool shown: false
    property int severity: 0
    property string title: ""
    property string description: ""
    property int descriptionTextFormat: Text.PlainText
    readonly property bool information: severity === 1
    property alias autoCloseInterval: autoClose.interval

    function show() {
        var model = backend.errorWarningModel
        if (model.severity === 0 || model.title === "" || model.description === "")
            return
        severity = model.severity
        title = model.title
        description = model.description
        descriptionTextFormat = model.descriptionTextFormat
        shown = true
        if (information && !hover.containsMouse)
            autoClose.restart()
        else
            autoClose.stop()
    }
    function hide() {
        autoClose.stop()
        shown = false
    }

    height: card.height
    clip: true
    visible: card.opacity > 0

    Connections {
        target: backend.errorWarningModel
        function onModelUpdated() { banner.show() }
    }
    Timer {
        id: autoClose
        interval: 5000
        onTriggered: banner.hide()
    }

    Rectangle {
        id: card
        objectName: "qmlErrorWarningCard"
        width: parent.width
        height: Math.max(56, texts.height + 24)
        y: banner.shown ? 0 : 400
        opacity: banner.shown ? 1 : 0
        color: ClientStyle.colors.white
        border.width: 1
        border.color: ClientStyle.colors.borderColor
        Behavior on y { NumberAnimation { duration: banner.shown ? 600 : 800; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: banner.shown ? 100 : 800 } }

        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            onContainsMouseChanged: {
                if (!banner.information || !banner.shown)
                    return
                if (containsMouse)
                    autoClose.stop()
                else
                    autoClose.restart()
            }
        }
        Rectangle {
            objectName: "qmlErrorWarningBar"
            width: 4
            height: parent.height
            color: banner.information ? ClientStyle.colors.success : ClientStyle.colors.error
        }
        Text {
            id: glyph
            objectName: "qmlErrorWarningGlyph"
            x: 20
            y: 14
            text: banner.information ? ClientStyle.iconCode.checkCircle : ClientStyle.iconCode.warning
            color: banner.information ? ClientStyle.colors.success : ClientStyle.colors.error
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 16
        }
        Column {
            id: texts
            x: 50
            y: 12
            width: parent.width - x - 50
            spacing: 4
            Text {
                objectName: "qmlErrorWarningTitle"
                width: parent.width
                text: banner.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: ClientStyle.fontSize.regular
            }
            Text {
                id: descriptionText
                objectName: "qmlErrorWarningDescription"
                width: parent.width
                text: banner.description
                textFormat: banner.descriptionTextFormat
                wrapMode: Text.Wrap
                linkColor: ClientStyle.colors.zelBlueLink
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                // Messages carry text from the service or an installer: only web links open.
                onLinkActivated: Links.open(link)
            }
        }
        Text {
            objectName: "qmlErrorWarningClose"
            visible: !banner.information
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 14
            text: ClientStyle.iconCode.close
            color: closeArea.containsMouse ? ClientStyle.colors.regular : ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.zelIconFont.name
            font.pixelSize: 14
            MouseArea {
                id: closeArea
                anchors.fill: parent
                anchors.margins: -6
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: banner.hide()
            }
        }
    }
}
