import QtQuick 2.7
import com.velmora.client.Style 1.0

// Before the first installation: where things go. A chosen folder takes effect at once; cancelling
// puts back the folders of the moment the dialog opened and drops the held action.
Rectangle {
    id: dialog
    objectName: "qmlFirstInstallationDialog"
    property var heldAction: null
    property var recorded: ({})
    readonly property bool vstFoldersEqual: ClientStyle.windowsForms
                                            && vst64Line.location.toString() === vstLine.location.toString()

    function openFor(action) {
        var p = backend.preferences
        recorded = { download: p.downloadLocation, app: p.appLocation, content: p.contentLocation,
                     vst64: p.vst64Location, vst: p.vstLocation }
        downloadLine.location = p.downloadLocation
        appLine.location = p.appLocation
        contentLine.location = p.contentLocation
        vst64Line.location = p.vst64Location
        vstLine.location = p.vstLocation
        heldAction = action
        visible = true
        confirmButton.forceActiveFocus()
    }
    function confirm() {
        if (!visible || vstFoldersEqual)
            return
        var action = heldAction
        heldAction = null
        visible = false
        backend.preferences.firstInstallationConfirmed = true
        if (action)
            action()
    }
    function cancel() {
        if (!visible)
            return
        var p = backend.preferences
        p.downloadLocation = recorded.download
        p.appLocation = recorded.app
        p.contentLocation = recorded.content
        if (ClientStyle.windowsForms) {
            p.vst64Location = recorded.vst64
            p.vstLocation = recorded.vst
        }
        heldAction = null
        visible = false
    }

    visible: false
    color: ClientStyle.colors.popupBackground
    MouseArea {
        objectName: "qmlFirstInstallationDialogVeil"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: dialog.cancel()
    }

    Rectangle {
        id: card
        width: 480
        height: 354
        anchors.centerIn: parent
        color: ClientStyle.colors.white
        MouseArea { anchors.fill: parent }

        Text {
            x: 30
            y: 22
            text: qsTr("INSTALLATION PREFERENCES") + backend.i18n.workaroundString
            color: ClientStyle.colors.regular
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        Text {
            id: intro
            x: 30
            y: 50
            width: parent.width - 60
            wrapMode: Text.Wrap
            text: qsTr("If you wish to change your default folders location you can select them below. You can always change them later in the preferences.") + backend.i18n.workaroundString
            color: ClientStyle.colors.black60
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.small
        }
        Column {
            x: 20
            anchors.top: intro.bottom
            anchors.topMargin: 4
            width: parent.width - 40
            FileLocationPopUp {
                id: downloadLine
                objectName: "qmlFirstInstallationDownloadLocation"
                width: parent.width
                height: 40
                header: qsTr("Download location") + backend.i18n.workaroundString
                onAccepted: backend.preferences.downloadLocation = location
            }
            FileLocationPopUp {
                id: appLine
                objectName: "qmlFirstInstallationAppLocation"
                width: parent.width
                height: 40
                header: qsTr("Application location") + backend.i18n.workaroundString
                onAccepted: backend.preferences.appLocation = location
            }
            FileLocationPopUp {
                id: contentLine
                objectName: "qmlFirstInstallationContentLocation"
                width: parent.width
                height: 40
                header: qsTr("Content location") + backend.i18n.workaroundString
                onAccepted: backend.preferences.contentLocation = location
            }
            FileLocationPopUp {
                id: vst64Line
                objectName: "qmlFirstInstallationVst64Location"
                visible: ClientStyle.windowsForms
                width: parent.width
                height: 40
                header: qsTr("VST 64 location") + backend.i18n.workaroundString
                state: dialog.vstFoldersEqual ? "invalidLocation" : ""
                onAccepted: backend.preferences.vst64Location = location
            }
            FileLocationPopUp {
                id: vstLine
                objectName: "qmlFirstInstallationVstLocation"
                visible: ClientStyle.windowsForms
                width: parent.width
                height: 40
                header: qsTr("VST 32 location") + backend.i18n.workaroundString
                state: dialog.vstFoldersEqual ? "invalidLocation" : ""
                onAccepted: backend.preferences.vstLocation = location
            }
        }
        Text {
            objectName: "qmlFirstInstallationHelpLine"
            visible: ClientStyle.windowsForms
            x: 30
            anchors.verticalCenter: buttons.verticalCenter
            text: dialog.vstFoldersEqual
                  ? qsTr("VST 32 and VST 64 directories must be different") + backend.i18n.workaroundString
                  : qsTr("Where will my AAX plug-ins be installed?") + backend.i18n.workaroundString
            color: dialog.vstFoldersEqual ? ClientStyle.colors.error : ClientStyle.colors.secondary
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.small
            Tooltip {
                enabled: !dialog.vstFoldersEqual
                position: "above"
                fixedWidth: 184
                dottedUnderline: true
                text: qsTr("The AAX plugins will be installed in the default directory.") + backend.i18n.workaroundString
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 12
            Button {
                objectName: "qmlFirstInstallationBtnCancel"
                height: 40
                text: qsTr("Cancel") + backend.i18n.workaroundString
                onClicked: dialog.cancel()
            }
            ConfirmButton {
                id: confirmButton
                objectName: "qmlFirstInstallationBtnConfirm"
                width: 108
                text: qsTr("CONFIRM") + backend.i18n.workaroundString
                icon: ClientStyle.iconCode.checkCircle
                enabled: !dialog.vstFoldersEqual
                Keys.onReturnPressed: dialog.confirm()
                Keys.onEnterPressed: dialog.confirm()
                onClicked: dialog.confirm()
            }
        }
    }
}
