import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"

// Shown before the first self-update of a fresh installation.
Item {
    objectName: "qmlWelcomeScreen"
    width: 400
    height: 250

    Column {
        width: parent.width
        spacing: 14
        Text {
            width: parent.width
            text: qsTr("Welcome to Orvane") + backend.i18n.workaroundString
            color: ClientStyle.colors.white
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            lineHeight: ClientStyle.lineHeight.paragraph
            text: qsTr("The application needs an internet connection – please make sure you're online before proceeding. Once connected, Orvane will update itself.") + backend.i18n.workaroundString
            color: ClientStyle.colors.white
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.regular
        }
        ConfirmButton {
            objectName: "qmlWelcomeScreenBtnStart"
            small: true
            text: qsTr("START UPDATE") + backend.i18n.workaroundString
            icon: ClientStyle.iconCode.angleRight
            onClicked: backend.preferences.hideWelcomeScreen = true
        }
    }
}
