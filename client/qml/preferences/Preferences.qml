import QtQuick 2.7
import com.velmora.client.Style 1.0
import "../ui"
import "../js/Links.js" as Links

// The preferences: install folders and the usage-data choice. Nothing changes until "SAVE".
Rectangle {
    id: panel
    objectName: "qmlPreferences"
    readonly property bool vstFoldersEqual: ClientStyle.windowsForms
                                            && vst64Line.location.toString() === vstLine.location.toString()

    function open() {
        tabs.currentIndex = 0
        reset()
        visible = true
        saveButton.forceActiveFocus()
    }
    function close() { visible = false }
    function reset() {
        downloadLine.location = backend.preferences.downloadLocation
        appLine.location = backend.preferences.appLocation
        contentLine.location = backend.preferences.contentLocation
        vst64Line.location = backend.preferences.vst64Location
        vstLine.location = backend.preferences.vstLocation
        usageYes.checked = backend.preferences.usageDataEnabled
    }
    function save() {
        if (vstFoldersEqual)
            return
        backend.preferences.downloadLocation = downloadLine.location
        backend.preferences.appLocation = appLine.location
        backend.preferences.contentLocation = contentLine.location
        if (ClientStyle.windowsForms) {
            backend.preferences.vst64Location = vst64Line.location
            backend.preferences.vstLocation = vstLine.location
        }
        backend.preferences.usageDataEnabled = usageYes.checked
        close()
    }

    visible: false
    color: ClientStyle.colors.popupBackground
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Rectangle {
        id: card
        width: 480
        height: 456
        anchors.centerIn: parent
        color: ClientStyle.colors.white
        // The card takes its own clicks, so they never reach the veil.
        MouseArea { anchors.fill: parent }

        Text {
            x: 30
            y: 26
            text: qsTr("PREFERENCES") + backend.i18n.workaroundString
            color: ClientStyle.colors.regular
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        PanelTabs {
            id: tabs
            objectNamePrefix: "qmlPreferencesTab"
            x: 30
            y: 62
            titles: [qsTr("File locations") + backend.i18n.workaroundString,
                     qsTr("Settings") + backend.i18n.workaroundString]
        }

        Column {
            id: fileLocations
            objectName: "qmlPreferencesFileLocations"
            visible: tabs.currentIndex === 0
            x: 20
            y: 100
            width: parent.width - 40
            FileLocationPopUp {
                id: downloadLine
                objectName: "qmlPreferencesDownloadLocation"
                width: parent.width
                header: qsTr("Download location") + backend.i18n.workaroundString
            }
            FileLocationPopUp {
                id: appLine
                objectName: "qmlPreferencesAppLocation"
                width: parent.width
                header: qsTr("Application location") + backend.i18n.workaroundString
            }
            FileLocationPopUp {
                id: contentLine
                objectName: "qmlPreferencesContentLocation"
                width: parent.width
                header: qsTr("Content location") + backend.i18n.workaroundString
            }
            FileLocationPopUp {
                id: vst64Line
                objectName: "qmlPreferencesVst64Location"
                visible: ClientStyle.windowsForms
                width: parent.width
                header: qsTr("VST 64 location") + backend.i18n.workaroundString
                state: panel.vstFoldersEqual ? "invalidLocation" : ""
            }
            FileLocationPopUp {
                id: vstLine
                objectName: "qmlPreferencesVstLocation"
                visible: ClientStyle.windowsForms
                width: parent.width
                header: qsTr("VST 32 location") + backend.i18n.workaroundString
                state: panel.vstFoldersEqual ? "invalidLocation" : ""
            }
            Item {
                visible: ClientStyle.windowsForms
                width: parent.width
                height: 24
                Text {
                    id: helpLine
                    objectName: "qmlPreferencesHelpLine"
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.vstFoldersEqual
                          ? qsTr("VST 32 and VST 64 directories must be different") + backend.i18n.workaroundString
                          : qsTr("Where will my AAX plug-ins be installed?") + backend.i18n.workaroundString
                    color: panel.vstFoldersEqual ? ClientStyle.colors.error : ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                    Tooltip {
                        enabled: !panel.vstFoldersEqual
                        position: "above"
                        fixedWidth: 184
                        dottedUnderline: true
                        text: qsTr("The AAX plugins will be installed in the default directory.") + backend.i18n.workaroundString
                    }
                }
            }
        }

        Column {
            id: settings
            objectName: "qmlPreferencesSettings"
            visible: tabs.currentIndex === 1
            x: 30
            y: 110
            width: parent.width - 60
            spacing: 12
            Text {
                text: qsTr("Usage Data") + backend.i18n.workaroundString
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.medium
            }
            RadioOption {
                id: usageYes
                objectName: "qmlPreferencesUsageYes"
                text: qsTr("Yes, enable usage data tracking") + backend.i18n.workaroundString
                onClicked: checked = true
            }
            RadioOption {
                objectName: "qmlPreferencesUsageNo"
                checked: !usageYes.checked
                text: qsTr("No, I don't want to contribute") + backend.i18n.workaroundString
                onClicked: usageYes.checked = false
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                linkColor: ClientStyle.colors.zelBlueLink
                text: qsTr("To learn more about usage data tracking, please visit our ") + backend.i18n.workaroundString
                      + "<a href=\"" + Links.usageDataArticle + "\">" + qsTr("knowledge base") + backend.i18n.workaroundString + "</a>."
                color: ClientStyle.colors.black60
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
                onLinkActivated: Links.open(link)
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 12
            Button {
                objectName: "qmlPreferencesBtnCancel"
                width: 72
                height: 40
                text: qsTr("Cancel") + backend.i18n.workaroundString
                onClicked: {
                    panel.reset()
                    panel.close()
                }
            }
            ConfirmButton {
                id: saveButton
                objectName: "qmlPreferencesBtnSave"
                width: 84
                text: qsTr("SAVE") + backend.i18n.workaroundString
                icon: ClientStyle.iconCode.checkCircle
                enabled: !panel.vstFoldersEqual
                Keys.onReturnPressed: panel.save()
                Keys.onEnterPressed: panel.save()
                onClicked: panel.save()
            }
        }
    }
}
