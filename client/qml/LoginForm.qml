import QtQuick 2.7
import QtQuick.Controls 1.4
import com.velmora.client.Style 1.0
import "ui"
import "js/Links.js" as Links

// User name, password and "LOG IN".
Item {
    id: form
    objectName: "qmlLoginForm"
    width: 368
    height: 180

    function submit() {
        backend.login.login(username.text, password.text)
    }
    function reset() {
        username.text = backend.preferences.lastLoggedInUsername
        password.text = ""
        focusFirstField()
    }
    function focusFirstField() {
        if (username.text === "")
            username.forceActiveFocus()
        else
            password.forceActiveFocus()
    }

    Component.onCompleted: reset()

    Column {
        width: parent.width
        spacing: 10

        LoadWhenShown {
            width: parent.width
            sourceComponent: Text {
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.RichText
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                text: qsTr("Please log in with your Velmo ID account details. By logging<br>in you accept our ") + backend.i18n.workaroundString
                      + "<a style=\"color:" + ClientStyle.colors.zelLightBlue + "\" href=\"" + Links.eula + "\">" + qsTr("EULA") + backend.i18n.workaroundString + "</a>. "
                      + "<a style=\"color:" + ClientStyle.colors.zelLightBlue + "\" href=\"" + Links.velmoIdInfo + "\">" + qsTr("Learn more") + backend.i18n.workaroundString + "</a>."
                onLinkActivated: Links.open(link)
            }
        }

        TextFieldErrorOutline {
            id: username
            objectName: "qmlLoginFormTxtUsername"
            width: parent.width
            placeholderText: qsTr("Your email address") + backend.i18n.workaroundString
            inError: backend.login.error !== ""
            onAccepted: form.submit()
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.login.errorUsername
            }
        }

        TextFieldErrorOutline {
            id: password
            objectName: "qmlLoginFormTxtPassword"
            width: parent.width
            echoMode: TextInput.Password
            placeholderText: qsTr("Your password") + backend.i18n.workaroundString
            inError: backend.login.error !== ""
            onAccepted: form.submit()
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.login.errorPassword
            }
        }

        ConfirmButton {
            objectName: "qmlLoginFormBtnLogin"
            width: parent.width
            fullWidth: true
            text: qsTr("LOG IN") + backend.i18n.workaroundString
            icon: ClientStyle.iconCode.login
            onClicked: form.submit()
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.login.error
            }
        }
    }
}
