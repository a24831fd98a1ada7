import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion
import "../js/Links.js" as Links

// The product's maker, bundle, size and description.
Column {
    id: tab
    property var panel
    readonly property bool installed: panel.stateFrom === "installedProducts"
    readonly property bool sameMaker: panel.vendor === panel.company
    spacing: 8

    PDVInfoRow {
        objectName: "qmlPDVSize"
        visible: !tab.installed && panel.size !== "0 Bytes"
        label: qsTr("Size:") + backend.i18n.workaroundString
        value: panel.size
    }
    PDVInfoRow {
        objectName: "qmlPDVCompany"
        label: (tab.sameMaker ? qsTr("Vendor:") : qsTr("Partner:")) + backend.i18n.workaroundString
        value: panel.company
        link: panel.website
    }
    PDVInfoRow {
        objectName: "qmlPDVVendor"
        visible: !tab.sameMaker && (tab.installed || panel.vendor !== "")
        label: qsTr("Vendor:") + backend.i18n.workaroundString
        value: panel.vendor
    }
    PDVInfoRow {
        objectName: "qmlPDVBundle"
        visible: tab.installed && panel.bundleName !== ""
        label: qsTr("Bundle:") + backend.i18n.workaroundString
        value: panel.bundleName
    }
    Text {
        objectName: "qmlPDVDescription"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.RichText
        linkColor: ClientStyle.colors.zelBlueLink
        text: Conversion.safeRichText(panel.descriptionShort)
        color: ClientStyle.colors.regular
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.small
        lineHeight: ClientStyle.lineHeight.paragraph
        onLinkActivated: Links.open(link)
    }
}
