import QtQuick 2.7
import com.velmora.client.Style 1.0
import ".."
import "../js/Conversion.js" as Conversion
import "../../js/AvailableProducts.js" as AvailableProducts

// One product as a card of the grid: the card image with a veil that opens the details, the
// progress bar, name, version, size and the action button.
Item {
    id: card
    property var owner
    property int columns: 4
    readonly property string prefix: owner.objectNamePrefix + "Card" + index
    readonly property var style: AvailableProducts.buttonStyle(model.status, owner.productType, model.isPlayer,
                                                                 model.artifactAvailable, ClientStyle.buttonProgress)
    readonly property bool hovered: cardArea.containsMouse
    readonly property int imageWidth: Math.max(1, width - 12)

    objectName: prefix

    function values() { return AvailableProducts.rowValues(model) }

    // Holds the content, so that the pointer over any part of it counts as over the card.
    MouseArea {
        id: cardArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton

        ProductImage {
            id: image
            objectName: card.prefix + "Image"
            x: AvailableProducts.cardImageLeftMargin(card.columns, index)
            width: card.imageWidth
            height: Math.max(1, Math.round(card.imageWidth * 0.51))
            image: model.cardIcon
            imageHiRes: model.cardIconHiRes
            name: model.name
            initialsSize: 24
            Rectangle {
                objectName: card.prefix + "Veil"
                anchors.fill: parent
                visible: veilArea.containsMouse
                color: ClientStyle.colors.black60
                Text {
                    x: 10
                    y: 10
                    width: parent.width - 20
                    height: parent.height - 40
                    text: Conversion.plainText(model.descriptionShort)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
                Text {
                    x: 10
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    text: qsTr("Read more") + backend.i18n.workaroundString
                    color: ClientStyle.colors.white
                    font.family: ClientStyle.fonts.medium.name
                    font.weight: Font.Medium
                    font.pixelSize: ClientStyle.fontSize.small
                }
            }
            MouseArea {
                id: veilArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: card.owner.openDetails(card.values(), card.style)
            }
        }
        ProductProgressBar {
            objectName: card.prefix + "Bar"
            x: image.x
            anchors.top: image.bottom
            width: image.width
            visible: AvailableProducts.hasProgressLine(model.status, model.deploymentSource)
            status: model.status
            progress: model.progress
            deploymentSource: model.deploymentSource
        }
        Rectangle {
            id: separator
            x: image.x
            y: image.y + image.height + 4
            width: image.width
            height: 1
            color: ClientStyle.colors.borderColor
        }
        Column {
            x: image.x + 8
            y: separator.y + 8
            width: image.width - 16
            spacing: 2
            Text {
                objectName: card.prefix + "Name"
                width: parent.width
                text: model.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.regular
            }
            Row {
                spacing: 8
                Text {
                    objectName: card.prefix + "Version"
                    text: card.owner.productType === "installedProducts" ? model.installedVersion : model.version
                    textFormat: Text.PlainText
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
                Text {
                    objectName: card.prefix + "Size"
                    visible: AvailableProducts.isDownloadSizeVisible(model.downloadBytes, model.artifactAvailable,
                                                                    card.owner.productType, card.style.hoverText)
                    text: Conversion.formatBytes(model.totalBytes)
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
                DriveGlyph {
                    prefix: card.prefix
                    name: model.name
                    mediaName: model.localInstallMediaName
                    deploymentSource: model.deploymentSource
                    downloadBytes: model.downloadBytes
                }
            }
        }
        Item {
            id: bottomLine
            x: image.x + 8
            width: image.width - 16
            height: 32
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            Item {
                id: actionButton
                objectName: card.prefix + "Action"
                property string text: buttonLabel.hovered ? card.style.hoverText : card.style.text
                width: Math.max(1, buttonLabel.width)
                height: 32
                ButtonTable {
                    id: buttonLabel
                    anchors.verticalCenter: parent.verticalCenter
                    mouseArea: actionArea
                    text: card.style.text
                    hoverText: card.style.hoverText
                    icon: px !== 1 && card.style.iconHiRes ? card.style.iconHiRes : card.style.icon
                    hoverIcon: card.style.hoverIcon
                    color: card.style.color
                    hoverColor: card.style.hoverColor
                }
                MouseArea {
                    id: actionArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        errorTooltip.visible = false
                        card.owner.actionClicked(card.values(), actionButton, true)
                    }
                }
                ErrorTooltip {
                    id: errorTooltip
                    objectName: card.prefix + "ErrorTooltip"
                    visible: AvailableProducts.isFailed(model.status) && actionArea.containsMouse && text !== ""
                    text: model.failureReason
                    x: parent.width + 10
                    y: (parent.height - height) / 2
                    z: 10
                }
            }
            Item {
                objectName: card.prefix + "Locate"
                visible: card.hovered && AvailableProducts.isLocatable(card.owner.productType, model.status,
                                                                        model.artifactAvailable, model.productIsImportable)
                anchors.left: actionButton.right
                anchors.leftMargin: 8
                width: 65
                height: 32
                ButtonTable {
                    anchors.verticalCenter: parent.verticalCenter
                    mouseArea: locateArea
                    icon: ClientStyle.iconCode.magnifier
                    text: qsTr("LOCATE") + backend.i18n.workaroundString
                }
                MouseArea {
                    id: locateArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.owner.locate(card.values())
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    objectName: card.prefix + "Percent"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: AvailableProducts.isDownloading(model.status)
                    text: Math.floor(AvailableProducts.barValue(model.status, model.progress, model.deploymentSource) * 100) + "%"
                    color: ClientStyle.colors.black50
                    font.family: ClientStyle.fonts.medium.name
                    font.pixelSize: ClientStyle.fontSize.xsmall
                }
                StartStopControl {
                    prefix: card.prefix
                    anchors.verticalCenter: parent.verticalCenter
                    status: model.status
                    artifactAvailable: model.artifactAvailable
                    onPauseClicked: card.owner.pause(card.values())
                    onResumeClicked: card.owner.deployRow(card.values())
                    onCancelClicked: card.owner.cancel(card.values())
                }
            }
        }
    }
}
