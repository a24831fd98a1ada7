import QtQuick 2.7
import QtQuick.Layouts 1.3
import com.velmora.client.Types 1.0
import com.velmora.client.Style 1.0
import "ui"
import "js/Links.js" as Links

// The sign-in screen: page 0 signs in, page 1 creates an account.
LoginLayout {
    id: login
    objectName: "qmLogin"
    busy: backend.login.authenticationState === LogInViewModel.Authenticating
          || backend.accountCreation.state === AccountCreationViewModel.RunningState
    tagline: pages.currentIndex === 0 ? qsTr("LOGIN WITH VELMO ID") + backend.i18n.workaroundString
                                      : qsTr("CREATE A NEW VELMO ID") + backend.i18n.workaroundString

    function showPage(index) {
        pages.currentIndex = index
        if (index === 0) {
            backend.login.reset()
            loginForm.reset()
        } else {
            backend.accountCreation.reset()
            createAccountForm.focusFirstField()
        }
    }

    onVisibleChanged: if (!visible) showPage(0)
    Component.onCompleted: showPage(0)

    StackLayout {
        id: pages
        objectName: "qmlLoginStackLayout"
        anchors.fill: parent

        Column {
            spacing: 16
            LoginForm {
                id: loginForm
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Row {
                id: createAccountLink
                objectName: "qmlcreateAccountLink"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                enabled: backend.login.authenticationState !== LogInViewModel.Authenticating
                Text {
                    text: ClientStyle.iconCode.addUser
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: qsTr("Create a Velmo ID account") + backend.i18n.workaroundString
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.regular
                    font.underline: createAccountArea.containsMouse
                    MouseArea {
                        id: createAccountArea
                        objectName: "qmlCreateAccountLinkMouseArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: login.showPage(1)
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Text {
                    text: ClientStyle.iconCode.key
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "qmlForgotPasswordLink"
                    textFormat: Text.RichText
                    text: "<a style=\"color:" + ClientStyle.colors.white + "\" href=\"" + Links.passwordReset + "\">" + qsTr("Forgot your password?") + backend.i18n.workaroundString + "</a>"
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.regular
                    onLinkActivated: Links.open(link)
                }
            }
        }

        Column {
            spacing: 16
            CreateAccountForm {
                id: createAccountForm
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Already have a Velmo ID? Log in here") + backend.i18n.workaroundString
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.regular
                font.underline: backToLogin.containsMouse
                MouseArea {
                    id: backToLogin
                    objectName: "qmlLoginLink"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: login.showPage(0)
                }
            }
        }
    }
}
