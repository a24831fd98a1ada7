import QtQuick 2.7
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import com.velmora.client.Style 1.0

// A 40-pixel text field whose outline turns red while it is in error.
TextField {
    id: field
    property bool inError: false

    height: 40
    font.family: ClientStyle.fonts.regular.name
    font.pixelSize: ClientStyle.fontSize.regular
    style: TextFieldStyle {
        textColor: ClientStyle.colors.regular
        placeholderTextColor: ClientStyle.colors.secondary
        padding.left: 12
        padding.right: 12
        background: Rectangle {
            color: ClientStyle.colors.white
            border.width: 1
            border.color: field.inError ? ClientStyle.colors.error
                                        : (field.activeFocus ? ClientStyle.colors.zelLightBlue : ClientStyle.colors.borderColor)
            radius: 2
        }
    }
}
