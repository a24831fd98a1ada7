import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"

// Shown once after a new account was created, while its products are being added.
Rectangle {
    id: popup
    objectName: "qmlWelcomePopupContainer"
    signal viewProductsRequested()

    visible: backend.welcomePopup.popupEnabled
    color: ClientStyle.colors.black50
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    // The veil takes every click that would reach the frame below it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Rectangle {
        id: card
        width: 600
        height: 240
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -80
        color: ClientStyle.colors.white

        Column {
            x: 30
            y: 30
            width: parent.width - 60
            spacing: 16
            Text {
                text: (qsTr("Welcome to Orvane") + backend.i18n.workaroundString).toUpperCase()
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: 18
            }
            LoadWhenShown {
                width: parent.width
                sourceComponent: Item {
                    height: message.height
                    // A read-only edit, because only an edit tells where a character was laid out.
                    TextEdit {
                        id: message
                        width: parent.width
                        readOnly: true
                        activeFocusOnPress: false
                        selectByMouse: false
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.RichText
                        color: ClientStyle.colors.black60
                        font.family: ClientStyle.fonts.regular.name
                        font.pixelSize: ClientStyle.fontSize.regular
                        text: qsTr("You have successfully created a new account and it's now being set up. Please wait a moment while your products are added to your account.<br><br>It might take a few seconds for your products to load. To refresh click the &nbsp;&nbsp;&nbsp;&nbsp;&nbsp; icon in the top-right corner. ") + backend.i18n.workaroundString
                    }

                    // The refresh glyph drawn over the blank gap the text leaves for it, found where
                    // the text lays out here (fixed coordinates fit only one platform's font metrics).
                    Text {
                        id: glyph
                        readonly property int gap: message.length > 0 ? message.getText(0, message.length).indexOf("\u00a0") : -1
                        readonly property rect start: gap >= 0 && message.width > 0 ? message.positionToRectangle(gap) : Qt.rect(0, 0, 0, 0)
                        readonly property rect end: gap >= 0 && message.width > 0 ? message.positionToRectangle(gap + 5) : Qt.rect(0, 0, 0, 0)
                        visible: gap >= 0
                        text: ClientStyle.iconCode.refresh
                        color: ClientStyle.colors.regular
                        font.family: ClientStyle.fonts.zelIconFont.name
                        font.pixelSize: 13
                        x: start.x + Math.max(0, (end.x - start.x - width) / 2)
                        y: message.y + start.y + (start.height - height) / 2
                    }
                }
            }
            ConfirmButton {
                objectName: "qmlWelcomePopupBtnViewProducts"
                text: qsTr("VIEW PRODUCTS NOT INSTALLED") + backend.i18n.workaroundString
                onClicked: {
                    backend.welcomePopup.popupEnabled = false
                    popup.viewProductsRequested()
                }
            }
        }
    }
}
