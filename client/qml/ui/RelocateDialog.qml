import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion

// Points a product whose installation is broken at the folders where its parts now lie. Each
// broken folder is checked when the dialog opens and whenever another is chosen; "RELOCATE" needs
// every check to have passed.
Rectangle {
    id: dialog
    objectName: "qmlRelocateDialog"
    property var viewModel: null
    property string upid: ""
    property string name: ""
    property url contentDir
    property url installDir
    property url installDirVst
    property url installDirVst64
    property bool contentDirBroken: false
    property bool installDirBroken: false
    property bool installDirVstBroken: false
    property bool installDirVst64Broken: false
    readonly property var errors: viewModel ? [viewModel.contentError, viewModel.installError, viewModel.vstError,
                                               viewModel.vst64Error] : ["", "", "", ""]
    readonly property bool canRelocate: errors[0] === "" && errors[1] === "" && errors[2] === "" && errors[3] === ""
    signal confirmed(string upid, url content, url install, url vst, url vst64)
    signal closed()

    function close() { closed() }
    function validate(kind, folder) {
        if (!viewModel)
            return
        if (kind === 0)
            viewModel.requestLibraryPathValidation(upid, folder)
        else if (kind === 1)
            viewModel.requestInstallPathValidation(upid, folder)
        else if (kind === 2)
            viewModel.requestVstPathValidation(upid, folder)
        else
            viewModel.requestVst64PathValidation(upid, folder)
    }
    function relocate() {
        if (!canRelocate)
            return
        confirmed(upid, contentLine.location, installLine.location, vstLine.location, vst64Line.location)
        close()
    }

    Component.onCompleted: {
        if (viewModel)
            viewModel.resetErrors()
        if (contentDirBroken)
            validate(0, contentDir)
        if (installDirBroken)
            validate(1, installDir)
        if (installDirVstBroken && ClientStyle.windowsForms)
            validate(2, installDirVst)
        if (installDirVst64Broken && ClientStyle.windowsForms)
            validate(3, installDirVst64)
    }

    color: ClientStyle.colors.popupBackground
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: dialog.close()
    }

    Rectangle {
        width: 552
        height: 520
        anchors.centerIn: parent
        color: ClientStyle.colors.white
        MouseArea { anchors.fill: parent }

        Column {
            x: 30
            y: 26
            width: parent.width - 60
            spacing: 12
            Text {
                objectName: "qmlRelocateDialogTitle"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: qsTr("Relocate %1").arg(dialog.name).toUpperCase() + backend.i18n.workaroundString
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: ClientStyle.fontSize.big
            }
            Text {
                objectName: "qmlRelocateDialogText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: qsTr("Orvane detected a broken installation for %1. Please relocate the listed folders to fix it.")
                          .arg(Conversion.escapeHtml(dialog.name)) + backend.i18n.workaroundString
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
            }
            FileLocationPopUp {
                id: contentLine
                objectName: "qmlRelocateDialogContent"
                visible: dialog.contentDirBroken
                width: parent.width
                header: qsTr("Content location") + backend.i18n.workaroundString
                location: dialog.contentDir
                state: dialog.errors[0] !== "" ? "invalidLocation" : ""
                onAccepted: dialog.validate(0, location)
            }
            FileLocationPopUp {
                id: installLine
                objectName: "qmlRelocateDialogInstall"
                visible: dialog.installDirBroken
                width: parent.width
                header: qsTr("Install location") + backend.i18n.workaroundString
                location: dialog.installDir
                state: dialog.errors[1] !== "" ? "invalidLocation" : ""
                onAccepted: dialog.validate(1, location)
            }
            FileLocationPopUp {
                id: vstLine
                objectName: "qmlRelocateDialogVst"
                visible: dialog.installDirVstBroken && ClientStyle.windowsForms
                width: parent.width
                header: qsTr("VST location") + backend.i18n.workaroundString
                location: dialog.installDirVst
                state: dialog.errors[2] !== "" ? "invalidLocation" : ""
                onAccepted: dialog.validate(2, location)
            }
            FileLocationPopUp {
                id: vst64Line
                objectName: "qmlRelocateDialogVst64"
                visible: dialog.installDirVst64Broken && ClientStyle.windowsForms
                width: parent.width
                header: qsTr("VST64 location") + backend.i18n.workaroundString
                location: dialog.installDirVst64
                state: dialog.errors[3] !== "" ? "invalidLocation" : ""
                onAccepted: dialog.validate(3, location)
            }
            Repeater {
                model: dialog.errors
                Text {
                    objectName: "qmlRelocateDialogError" + index
                    visible: modelData !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: modelData
                    color: ClientStyle.colors.error
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 12
            Button {
                objectName: "qmlRelocateDialogBtnCancel"
                height: 40
                text: qsTr("Cancel") + backend.i18n.workaroundString
                onClicked: dialog.close()
            }
            ConfirmButton {
                objectName: "qmlRelocateDialogBtnRelocate"
                text: qsTr("RELOCATE") + backend.i18n.workaroundString
                icon: ClientStyle.iconCode.install
                enabled: dialog.canRelocate
                onClicked: dialog.relocate()
            }
        }
    }
}
