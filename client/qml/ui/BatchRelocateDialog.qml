import QtQuick 2.7
import QtQuick.Controls 1.4 as Controls
import com.velmora.client.Style 1.0
import com.velmora.client.Types 1.0
import "../js/Links.js" as Links

// Relocates every broken content library below one parent folder. The card follows the batch
// view model's state; closing it resets the view model.
Rectangle {
    id: dialog
    objectName: "qmlBatchRelocateDialog"
    property var viewModel: null
    property url startFolder
    readonly property int batchState: viewModel ? viewModel.state : ProductBatchRelocationViewModel.Idle
    readonly property int relocatable: viewModel ? viewModel.numberOfRelocatableProducts : 0
    readonly property int successes: viewModel ? viewModel.numberOfSuccessfulRelocations : 0
    readonly property int failures: viewModel ? viewModel.numberOfFailedRelocations : 0
    readonly property bool running: batchState === ProductBatchRelocationViewModel.InProgress
    readonly property bool browsePage: batchState === ProductBatchRelocationViewModel.Idle
                                       || batchState === ProductBatchRelocationViewModel.Failure
                                       || batchState === ProductBatchRelocationViewModel.PartialSuccess
    readonly property bool successPage: !browsePage && !running
    readonly property string warningColor: String(ClientStyle.colors.warning)
    readonly property string errorColor: String(ClientStyle.colors.error)
    signal relocateRequested(url folder)
    signal closed()

    function libraries(count) { return count > 1 ? qsTr("libraries") : qsTr("library") }
    function contentLibraries(count) { return count > 1 ? qsTr("content libraries") : qsTr("content library") }
    function close() {
        if (viewModel)
            viewModel.reset()
        closed()
    }

    readonly property string title: {
        switch (batchState) {
        case ProductBatchRelocationViewModel.Idle:
            return qsTr("Relocating %1").arg(relocatable + " " + libraries(relocatable))
        case ProductBatchRelocationViewModel.Failure:
            return qsTr("Relocated 0 libraries")
        case ProductBatchRelocationViewModel.InProgress:
            return qsTr("Relocation in progress")
        default:
            return qsTr("Successfully relocated %1").arg(successes)
        }
    }
    readonly property string paragraph: {
        switch (batchState) {
        case ProductBatchRelocationViewModel.Idle:
            return qsTr("A broken installation was noticed for %1. To repair the installation, please choose a new location.")
                       .arg(relocatable + " " + contentLibraries(relocatable))
        case ProductBatchRelocationViewModel.Failure:
            return "<font color=\"" + errorColor + "\">" + qsTr("0 from %2 were located successfully. ")
                       .arg(relocatable + " " + libraries(relocatable)) + qsTr("Please choose another content location.")
                   + "</font>"
        case ProductBatchRelocationViewModel.PartialSuccess:
            return qsTr("Successfully relocated the installation path for %1.").arg(successes + " " + contentLibraries(successes))
                   + " <font color=\"" + warningColor + "\">"
                   + qsTr("Could not locate %3 out of %4. ").arg(failures).arg((failures + successes) + " " + libraries(failures + successes))
                   + qsTr("Please choose another location for the remaining %5.").arg(libraries(relocatable)) + "</font>"
        case ProductBatchRelocationViewModel.InProgress:
            return ""
        default:
            return qsTr("Successfully located the installation path for %1.").arg(successes + " " + contentLibraries(successes))
        }
    }

    color: ClientStyle.colors.popupBackground
    MouseArea {
        objectName: "qmlBatchRelocateDialogVeil"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (!dialog.running) dialog.close()
    }

    Rectangle {
        width: 552
        height: 400
        anchors.centerIn: parent
        color: ClientStyle.colors.white
        MouseArea { anchors.fill: parent }

        Column {
            x: 30
            y: 26
            width: parent.width - 60
            spacing: 14
            Text {
                objectName: "qmlBatchRelocateDialogTitle"
                width: parent.width
                text: dialog.title.toUpperCase() + backend.i18n.workaroundString
                textFormat: Text.PlainText
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: ClientStyle.fontSize.big
            }
            Text {
                objectName: dialog.successPage ? "qmlBatchRelocateSuccessMessage" : "qmlBatchRelocateDialogParagraph"
                visible: text !== ""
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: dialog.paragraph + backend.i18n.workaroundString
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
            }
            Text {
                objectName: "qmlBatchRelocateDialogHelp"
                visible: dialog.batchState === ProductBatchRelocationViewModel.Idle
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: ClientStyle.colors.zelBlueLink
                text: "<a href=\"" + Links.batchRelocationArticle + "\">"
                      + qsTr("How to relocate multiple broken content library locations") + "</a>" + backend.i18n.workaroundString
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
                onLinkActivated: Links.open(link)
            }
            FileLocationPopUp {
                id: folderLine
                objectName: "qmlBatchRelocateDialogFolder"
                visible: dialog.browsePage
                width: parent.width
                header: (dialog.batchState === ProductBatchRelocationViewModel.Failure
                         ? qsTr("Set a new folder location") : qsTr("Choose a parent folder to repair the installation"))
                        + backend.i18n.workaroundString
                location: dialog.startFolder
                state: dialog.viewModel && dialog.viewModel.error !== "" ? "invalidLocation" : ""
                onAccepted: if (dialog.viewModel) dialog.viewModel.verifyBatchRelocateContentPath(location)
            }
            Text {
                objectName: "qmlBatchRelocateDialogError"
                visible: dialog.browsePage && text !== ""
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.viewModel ? dialog.viewModel.error : ""
                color: ClientStyle.colors.error
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
        }
        Controls.BusyIndicator {
            objectName: "qmlBatchRelocateDialogBusy"
            anchors.centerIn: parent
            visible: dialog.running
            running: visible
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 12
            Button {
                objectName: "qmlBatchRelocateDialogBtnSecond"
                width: dialog.batchState === ProductBatchRelocationViewModel.PartialSuccess ? 200 : 72
                height: 40
                enabled: !dialog.running
                text: (dialog.batchState === ProductBatchRelocationViewModel.PartialSuccess
                       ? (dialog.relocatable > 1 ? qsTr("Skip relocation for these libraries") : qsTr("Skip relocation for this library"))
                       : dialog.successPage ? qsTr("Close") : qsTr("Cancel")) + backend.i18n.workaroundString
                onClicked: dialog.close()
            }
            ConfirmButton {
                objectName: "qmlBatchRelocateDialogBtnRelocate"
                visible: !dialog.successPage
                enabled: dialog.browsePage
                text: qsTr("RELOCATE") + backend.i18n.workaroundString
                icon: ClientStyle.iconCode.magnifier
                onClicked: dialog.relocateRequested(folderLine.location)
            }
        }
    }
}
