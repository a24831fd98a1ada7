import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion

// Asks for the folder of a content library, for its installation or relocation. The folder is
// checked as soon as it is chosen; confirming needs a checked folder other than the start folder.
Rectangle {
    id: dialog
    objectName: "qmlLibraryInstallDialog"
    property var viewModel: null
    property string upid: ""
    property url startFolder
    // Holds "%1" for the product's name.
    property string text: ""
    property string confirmText: ""
    readonly property string productName: viewModel ? viewModel.productName : ""
    readonly property string error: viewModel ? viewModel.error : ""
    readonly property bool canConfirm: error === "" && folderLine.location.toString() !== startFolder.toString()
    signal confirmed(string upid, url folder)
    signal closed()

    function close() { closed() }
    function confirm() {
        if (!canConfirm)
            return
        confirmed(upid, folderLine.location)
        close()
    }

    color: ClientStyle.colors.popupBackground
    MouseArea {
        objectName: "qmlLibraryInstallDialogVeil"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: dialog.close()
    }

    Rectangle {
        id: card
        width: 552
        height: 400
        anchors.centerIn: parent
        color: ClientStyle.colors.white
        MouseArea { anchors.fill: parent }

        Column {
            x: 30
            y: 26
            width: parent.width - 60
            spacing: 16
            Text {
                objectName: "qmlLibraryInstallDialogTitle"
                width: parent.width
                text: dialog.productName.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: ClientStyle.fontSize.big
            }
            Text {
                objectName: "qmlLibraryInstallDialogText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: dialog.text.arg(Conversion.escapeHtml(dialog.productName)) + backend.i18n.workaroundString
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
                lineHeight: ClientStyle.lineHeight.paragraph
            }
            FileLocationPopUp {
                id: folderLine
                objectName: "qmlLibraryInstallDialogFolder"
                width: parent.width
                header: dialog.productName
                location: dialog.startFolder
                state: dialog.error !== "" ? "invalidLocation" : ""
                onAccepted: if (dialog.viewModel) dialog.viewModel.validatePathForUpid(dialog.upid, location)
            }
            Text {
                objectName: "qmlLibraryInstallDialogError"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.error
                color: ClientStyle.colors.error
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 12
            Button {
                objectName: "qmlLibraryInstallDialogBtnCancel"
                height: 40
                text: qsTr("Cancel") + backend.i18n.workaroundString
                onClicked: dialog.close()
            }
            ConfirmButton {
                objectName: "qmlLibraryInstallDialogBtnConfirm"
                text: dialog.confirmText + backend.i18n.workaroundString
                icon: ClientStyle.iconCode.install
                enabled: dialog.canConfirm
                onClicked: dialog.confirm()
            }
        }
    }
}
