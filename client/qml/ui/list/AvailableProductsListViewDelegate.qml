import QtQuick 2.7
import com.velmora.client.Style 1.0
import ".."
import "../js/Conversion.js" as Conversion
import "../../js/AvailableProducts.js" as AvailableProducts

// One product as a list row: image, name, version, size, the medium's drive and the action button,
// and under it the progress line while something happens.
Item {
    id: row
    property var owner
    readonly property string prefix: owner.objectNamePrefix + "Row" + index
    readonly property var style: AvailableProducts.buttonStyle(model.status, owner.productType, model.isPlayer,
                                                                 model.artifactAvailable, ClientStyle.buttonProgress)
    readonly property bool progressLineShown: AvailableProducts.hasProgressLine(model.status, model.deploymentSource)
    readonly property bool hovered: rowArea.containsMouse
    readonly property bool narrow: width < 750

    objectName: prefix
    height: 40 + (progressLineShown ? 32 : 0)

    function values() { return AvailableProducts.rowValues(model) }

    Rectangle {
        anchors.fill: parent
        color: index % 2 === 1 ? ClientStyle.colors.sidebarBg : ClientStyle.colors.white
    }
    // Holds the content, so that the pointer over any part of it counts as over the row.
    MouseArea {
        id: rowArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton

        Item {
            id: line
            width: parent.width
            height: 40

            ProductImage {
                id: image
                objectName: row.prefix + "Image"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 65
                height: 32
                image: model.listIcon
                imageHiRes: model.listIconHiRes
                name: model.name
                initialsSize: 12
                Rectangle {
                    anchors.fill: parent
                    color: ClientStyle.colors.black
                    opacity: imageArea.containsMouse ? 0.8 : 0
                    Behavior on opacity { NumberAnimation { duration: 80 } }
                    Text {
                        anchors.centerIn: parent
                        text: ClientStyle.iconCode.ellipsis
                        color: ClientStyle.colors.white
                        font.family: ClientStyle.fonts.zelIconFont.name
                        font.pixelSize: 12
                    }
                }
                MouseArea {
                    id: imageArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.owner.openDetails(row.values(), row.style)
                }
            }
            Text {
                id: nameText
                objectName: row.prefix + "Name"
                x: image.x + image.width + 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(1, row.width * 0.3)
                text: model.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.underline: nameArea.containsMouse
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
                MouseArea {
                    id: nameArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.owner.openDetails(row.values(), row.style)
                }
            }
            Text {
                id: versionText
                objectName: row.prefix + "Version"
                x: nameText.x + nameText.width + 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(1, row.width * 0.1)
                text: row.owner.productType === "installedProducts" ? model.installedVersion : model.version
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ClientStyle.colors.secondary
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
            Text {
                id: sizeText
                objectName: row.prefix + "Size"
                x: versionText.x + versionText.width + 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(1, row.width * 0.12)
                horizontalAlignment: Text.AlignRight
                visible: AvailableProducts.isDownloadSizeVisible(model.downloadBytes, model.artifactAvailable,
                                                                row.owner.productType, row.style.hoverText)
                text: Conversion.formatBytes(model.totalBytes)
                color: ClientStyle.colors.secondary
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.small
            }
            DriveGlyph {
                prefix: row.prefix
                x: sizeText.x + sizeText.width + 12
                anchors.verticalCenter: parent.verticalCenter
                name: model.name
                mediaName: model.localInstallMediaName
                deploymentSource: model.deploymentSource
                downloadBytes: model.downloadBytes
            }
            Item {
                id: locate
                objectName: row.prefix + "Locate"
                visible: row.hovered && AvailableProducts.isLocatable(row.owner.productType, model.status,
                                                                       model.artifactAvailable, model.productIsImportable)
                anchors.right: actionButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: locateButton.width
                height: 32
                ButtonTable {
                    id: locateButton
                    anchors.verticalCenter: parent.verticalCenter
                    mouseArea: locateArea
                    icon: ClientStyle.iconCode.magnifier
                    text: row.narrow ? "" : qsTr("LOCATE") + backend.i18n.workaroundString
                }
                MouseArea {
                    id: locateArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.owner.locate(row.values())
                }
            }
            Item {
                id: actionButton
                objectName: row.prefix + "Action"
                property string text: buttonLabel.hovered ? row.style.hoverText : row.style.text
                x: row.width - 105
                width: 100
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                ButtonTable {
                    id: buttonLabel
                    anchors.verticalCenter: parent.verticalCenter
                    mouseArea: actionArea
                    text: row.style.text
                    hoverText: row.style.hoverText
                    icon: px !== 1 && row.style.iconHiRes ? row.style.iconHiRes : row.style.icon
                    hoverIcon: row.style.hoverIcon
                    color: row.style.color
                    hoverColor: row.style.hoverColor
                }
                MouseArea {
                    id: actionArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        errorTooltip.visible = false
                        row.owner.actionClicked(row.values(), actionButton, false)
                    }
                }
                ErrorTooltip {
                    id: errorTooltip
                    objectName: row.prefix + "ErrorTooltip"
                    property bool above: row.owner.rowCount > 10 && index >= row.owner.rowCount - 2
                    visible: AvailableProducts.isFailed(model.status) && actionArea.containsMouse && text !== ""
                    text: model.failureReason
                    x: -width - 6
                    y: above ? -height : parent.height
                    z: 10
                }
            }
        }

        Item {
            id: progressLine
            objectName: row.prefix + "ProgressLine"
            visible: row.progressLineShown
            y: 40
            width: parent.width
            height: 32
            Text {
                objectName: row.prefix + "StatusText"
                x: image.x
                y: 4
                text: row.style.statusText
                color: ClientStyle.colors.black50
                font.family: ClientStyle.fonts.medium.name
                font.weight: Font.Medium
                font.pixelSize: ClientStyle.fontSize.xsmall
            }
            Text {
                objectName: row.prefix + "ProgressText"
                x: nameText.x
                y: 4
                visible: AvailableProducts.isDownloading(model.status)
                text: Conversion.progressText(model.remainingSeconds, model.remainingBytes, model.downloadBytes)
                color: ClientStyle.colors.black50
                font.family: ClientStyle.fonts.regular.name
                font.pixelSize: ClientStyle.fontSize.xsmall
            }
            StartStopControl {
                prefix: row.prefix
                x: actionButton.x
                y: 2
                status: model.status
                artifactAvailable: model.artifactAvailable
                onPauseClicked: row.owner.pause(row.values())
                onResumeClicked: row.owner.deployRow(row.values())
                onCancelClicked: row.owner.cancel(row.values())
            }
            ProductProgressBar {
                objectName: row.prefix + "Bar"
                x: image.x
                y: 22
                width: Math.max(1, actionButton.x - 20 - x)
                status: model.status
                progress: model.progress
                deploymentSource: model.deploymentSource
            }
        }
    }
}
