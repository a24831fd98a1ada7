import QtQuick 2.7
import com.velmora.client.Style 1.0
import "ui"
import "js/Links.js" as Links

// E-mail, password, the licence agreement and "CREATE".
Item {
    id: form
    objectName: "qmlCompCreateAccountForm"
    width: 368
    height: 220

    function submit() {
        backend.accountCreation.createAccount()
    }
    function focusFirstField() {
        email.forceActiveFocus()
    }

    Column {
        width: parent.width
        spacing: 10

        LoadWhenShown {
            width: parent.width
            sourceComponent: Text {
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.RichText
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                text: qsTr("A Velmo ID is one login for your Velmora account and the Velmora sample service. ") + backend.i18n.workaroundString
                      + "<a style=\"color:" + ClientStyle.colors.zelLightBlue + "\" href=\"" + Links.velmoIdInfo + "\">" + qsTr("Learn More") + backend.i18n.workaroundString + "</a>"
                onLinkActivated: Links.open(link)
            }
        }

        TextFieldErrorOutline {
            id: email
            objectName: "qmlCreateAccountEmailTxt"
            width: parent.width
            placeholderText: qsTr("Your email address") + backend.i18n.workaroundString
            text: backend.accountCreation.email
            inError: backend.accountCreation.errorEmail !== ""
            onTextChanged: backend.accountCreation.email = text
            onAccepted: form.submit()
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.accountCreation.errorEmail
            }
        }

        TextFieldErrorOutline {
            id: password
            objectName: "qmlCreateAccountPasswordTxt"
            property bool plain: false
            width: parent.width
            echoMode: plain ? TextInput.Normal : TextInput.Password
            placeholderText: qsTr("Choose a password") + backend.i18n.workaroundString
            text: backend.accountCreation.password
            inError: backend.accountCreation.errorPassword !== ""
            onTextChanged: backend.accountCreation.password = text
            onAccepted: form.submit()
            Item {
                width: 40
                height: parent.height
                anchors.right: parent.right
                Text {
                    anchors.centerIn: parent
                    text: password.plain ? ClientStyle.iconCode.eyeOpen : ClientStyle.iconCode.eyeClosed
                    color: password.plain ? ClientStyle.colors.buttonBlue : ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: password.plain = !password.plain
                }
            }
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.accountCreation.errorPassword
            }
        }

        Row {
            spacing: 0
            CheckBox {
                id: eula
                objectName: "qmlCreateAccountEulaCheckbox"
                checked: backend.accountCreation.eulaAccepted
                onCheckedChanged: backend.accountCreation.eulaAccepted = checked
                // A toggle replaces the binding above, so a reset of the view model has to be
                // shown from here, or the box would stay ticked while the agreement is not.
                Connections {
                    target: backend.accountCreation
                    function onEulaAcceptedChanged(accepted) { eula.checked = accepted }
                }
            }
            LoadWhenShown {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Text {
                    textFormat: Text.RichText
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                    text: qsTr(" I accept the ") + backend.i18n.workaroundString
                          + "<a style=\"color:" + ClientStyle.colors.zelLightBlue + "\" href=\"" + Links.eula + "\">" + qsTr("EULA") + backend.i18n.workaroundString + "</a>"
                          + qsTr(" and ") + backend.i18n.workaroundString
                          + "<a style=\"color:" + ClientStyle.colors.zelLightBlue + "\" href=\"" + Links.terms + "\">" + qsTr("terms and conditions") + backend.i18n.workaroundString + "</a>."
                    onLinkActivated: Links.open(link)
                }
            }
            ErrorTooltip {
                anchors.verticalCenter: parent.verticalCenter
                text: backend.accountCreation.errorEulaAccepted
            }
        }

        ConfirmButton {
            objectName: "qmlCreateAccountButton"
            width: parent.width
            fullWidth: true
            text: qsTr("CREATE") + backend.i18n.workaroundString
            onClicked: form.submit()
            ErrorTooltip {
                anchors.left: parent.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: backend.accountCreation.hasFieldErrors ? "" : backend.accountCreation.error
            }
        }
    }
}
