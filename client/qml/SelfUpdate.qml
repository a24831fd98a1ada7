import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"

// The client's own update while it downloads: title, progress and what happens next.
Item {
    id: view
    objectName: "qmlSelfUpdate"
    readonly property bool failed: backend.selfUpdate.error !== ""
    // A stray value never draws past the bar or shows more than 100 %.
    readonly property real progress: Math.max(0, Math.min(1, Number(backend.selfUpdate.progress) || 0))

    width: 400
    height: 250

    Column {
        width: parent.width
        spacing: 12
        Text {
            objectName: "qmlSelfUpdateTitle"
            width: parent.width
            text: backend.selfUpdate.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ClientStyle.colors.regular
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        Rectangle {
            objectName: "qmlSelfUpdateBar"
            width: parent.width
            height: 10
            color: ClientStyle.colors.white
            border.width: 1
            border.color: ClientStyle.colors.borderColor
            Rectangle {
                objectName: "qmlSelfUpdateBarFill"
                x: 1
                y: 1
                height: parent.height - 2
                width: (parent.width - 2) * view.progress
                color: ClientStyle.colors.buttonBlue
            }
        }
        Item {
            width: parent.width
            height: message.height
            Text {
                id: message
                objectName: "qmlSelfUpdateMessage"
                width: parent.width - percent.width - 10
                text: backend.selfUpdate.message
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: view.failed ? ClientStyle.colors.error : ClientStyle.colors.black30
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
            Text {
                id: percent
                objectName: "qmlSelfUpdatePercent"
                anchors.right: parent.right
                text: qsTr("%1 %").arg(Math.round(view.progress * 100)) + backend.i18n.workaroundString
                color: ClientStyle.colors.black50
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
        }
        Text {
            objectName: "qmlSelfUpdateNote"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: view.failed ? backend.selfUpdate.error
                              : qsTr("Orvane will restart automatically when the download is finished.") + backend.i18n.workaroundString
            color: view.failed ? ClientStyle.colors.error : ClientStyle.colors.black60
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.regular
        }
        ConfirmButton {
            objectName: "qmlSelfUpdateBtnRetry"
            visible: view.failed
            small: true
            height: 32
            text: qsTr("RETRY") + backend.i18n.workaroundString
            icon: ClientStyle.iconCode.retry
            onClicked: backend.selfUpdate.retry()
        }
    }
}
