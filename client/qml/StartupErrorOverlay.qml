import QtQuick 2.7
import com.velmora.client.Types 1.0
import com.velmora.client.Style 1.0
import "ui"

// The one error that keeps the client from being used, with a retry for the helper tool.
Item {
    objectName: "qmlStartupErrorOverlay"
    width: 400
    height: 250

    Column {
        width: parent.width
        spacing: 12
        Text {
            objectName: "qmlStartupErrorTitle"
            width: parent.width
            wrapMode: Text.Wrap
            text: backend.startupError.title
            color: ClientStyle.colors.error
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        Text {
            objectName: "qmlStartupErrorMessage"
            width: parent.width
            wrapMode: Text.Wrap
            lineHeight: 1.2
            text: backend.startupError.message
            color: ClientStyle.colors.white
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.regular
        }
        ConfirmButton {
            objectName: "qmlStartupErrorBtnRetry"
            visible: backend.startupError.errorType !== StartupErrorViewModel.AppLocationErrorType
            small: true
            text: qsTr("RETRY") + backend.i18n.workaroundString
            icon: ClientStyle.iconCode.retry
            onClicked: backend.startupError.requestRetryInstallHelperTool()
        }
    }
}
