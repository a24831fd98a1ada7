import QtQuick 2.7
import QtQuick.Controls 1.4 as Controls
import QtQuick.Controls.Styles 1.4 as Styles
import com.velmora.client.Style 1.0
import com.velmora.client.Types 1.0
import "ui"
import "ui/list"
import "ui/card"
import "js/AvailableProducts.js" as AvailableProducts
import "ui/js/Conversion.js" as Conversion

// One product section: its rows as a list or as cards, the bulk action, and the actions that a
// row starts. A first installation asks for the folders first (the first-installation guard).
Item {
    id: productSection
    property string productType: ""
    property string objectNamePrefix: productType
    property string title: ""
    property string breadcrumb: ""
    property string bulkActionText: ""
    property string bulkActionIcon: ""
    property bool bulkActionVisible: false
    property string emptyTitle: ""
    property string emptyMessage: ""
    property string emptyIcon: ClientStyle.iconCode.install
    property var model: null
    property var scan: null
    // Where dialogs go: the whole frame, above the sections.
    property Item overlayParent: productSection
    property var firstInstallationDialog: null
    property var libraryDialog: null
    property var detailPanel: null
    property var menu: null
    property var relocationDialog: null
    readonly property int rowCount: model ? model.count : 0
    readonly property bool cardStyle: backend.preferences.listViewStyle === ListViewStyle.Card
    readonly property bool refreshing: scan ? scan.refreshing === true : false
    property bool productViewsEnabled: libraryDialog === null && detailPanel === null && relocationDialog === null

    // Runs an action at once, or after the user confirmed the folders of a first installation.
    function guard(action) {
        if (backend.preferences.firstInstallationConfirmed || productType === "updates" || !firstInstallationDialog)
            action()
        else
            firstInstallationDialog.openFor(action)
    }
    function deployRow(row) {
        guard(function() {
            if (!row.artifactAvailable)
                libraryInstallDialog(row.upid, row.name, row.status, "installation")
            else
                backend.downloader.deploy(row.downloadID, row.upid, false)
        })
    }
    function pause(row) { if (row.artifactAvailable) backend.downloader.pause(row.upid) }
    function cancel(row) { if (row.artifactAvailable) backend.downloader.cancel(row.upid) }
    function locate(row) { libraryInstallDialog(row.upid, row.name, row.status, "installation") }
    // The re-install menu and the detail panel open from here once they exist.
    function opensMenu(row) {
        return row.status === 26 || (productType === "installedProducts" && row.artifactAvailable)
    }
    function actionClicked(row, button, isCard) {
        if (opensMenu(row)) {
            closeMenu()
            menu = menuComponent.createObject(productSection, { row: row, button: button, alignLeft: isCard,
                                                                cardWidth: isCard ? grid.cellWidth : 0 })
            return
        }
        deployRow(row)
    }
    function closeMenu() {
        if (menu) {
            menu.destroy()
            menu = null
        }
    }
    function reinstall(downloadID, upid) {
        guard(function() { backend.downloader.deploy(downloadID, upid, true) })
    }
    function relocate(row) {
        if (!row.artifactAvailable) {
            libraryInstallDialog(row.upid, row.name, row.status, "relocation")
            return
        }
        backend.productRelocation.resetErrors()
        relocationDialog = relocationComponent.createObject(overlayParent, {
            viewModel: backend.productRelocation, upid: row.upid, name: row.name, contentDir: row.contentDir,
            installDir: row.installDir, installDirVst: row.installDirVst, installDirVst64: row.installDirVst64,
            contentDirBroken: row.contentDirBroken, installDirBroken: row.installDirBroken,
            installDirVstBroken: row.installDirVstBroken, installDirVst64Broken: row.installDirVst64Broken })
    }
    function batchRelocate() {
        if (relocationDialog)
            return
        relocationDialog = batchComponent.createObject(overlayParent, {
            viewModel: backend.productBatchRelocation, startFolder: backend.preferences.contentLocation })
    }
    function openDetails(row, style) {
        if (detailPanel)
            return
        detailPanel = detailComponent.createObject(overlayParent, {
            name: row.name, descriptionShort: row.descriptionShort, cardIcon: row.cardIcon,
            cardIconHiRes: row.cardIconHiRes, version: row.version, installedVersion: row.installedVersion,
            headerBackgroundColor: row.headerBackgroundColor, headerImage: row.headerImage,
            headerImageHiRes: row.headerImageHiRes, vendor: row.vendor, company: row.company, website: row.website,
            bundleName: row.bundleName, upid: row.upid, contentDir: Conversion.urlToString(row.contentDir),
            installDir: Conversion.urlToString(row.installDir), installDirVst: Conversion.urlToString(row.installDirVst),
            installDirVst64: Conversion.urlToString(row.installDirVst64), flavour: style.text, iconFlavour: style.icon,
            stateFrom: productType, size: Conversion.formatBytes(row.totalBytes) })
    }
    function bulkAction() {
        if (productType === "installedProducts") {
            batchRelocate()
        } else if (productType === "fullProducts") {
            guard(function() {
                backend.usageLog.notifyInstallAllFullProductsRequested()
                backend.downloader.deployAllFromNotInstalled()
            })
        } else if (productType === "updates") {
            guard(function() { backend.downloader.deployAllFromAvailableUpdates() })
        }
    }
    function libraryInstallDialog(upid, name, status, purpose) {
        if (status === 8 || status === 9)
            return
        var text, confirmText
        if (purpose === "relocation") {
            text = qsTr("To relocate please browse to the folder where %1 is located.")
            confirmText = qsTr("RELOCATE")
        } else {
            if (purpose !== "installation")
                console.warn("unhandled case (" + purpose + ") in libraryInstallDialog")
            text = qsTr("To continue installing please browse to the folder where %1 is located.")
            confirmText = qsTr("INSTALL")
        }
        backend.contentInstallation.productName = name
        backend.contentInstallation.error = ""
        libraryDialog = libraryDialogComponent.createObject(overlayParent, {
            viewModel: backend.contentInstallation, upid: upid, startFolder: backend.preferences.contentLocation,
            text: text, confirmText: confirmText })
    }

    onWidthChanged: closeMenu()
    onHeightChanged: closeMenu()
    onVisibleChanged: {
        if (visible)
            return
        closeMenu()
        if (libraryDialog)
            libraryDialog.close()
        if (detailPanel) {
            detailPanel.destroy()
            detailPanel = null
        }
    }

    Component {
        id: menuComponent
        RelocateReinstallMenu {
            anchors.fill: parent
            z: 100
            onReinstallClicked: productSection.reinstall(downloadID, upid)
            onRelocateClicked: productSection.relocate(row)
            onClosed: productSection.closeMenu()
        }
    }
    Component {
        id: relocationComponent
        RelocateDialog {
            anchors.fill: parent
            onConfirmed: backend.productRelocation.relocateProduct(upid, content, install, vst, vst64)
            onClosed: {
                productSection.relocationDialog = null
                destroy()
            }
        }
    }
    Component {
        id: batchComponent
        BatchRelocateDialog {
            anchors.fill: parent
            onRelocateRequested: backend.productBatchRelocation.batchRelocateProducts(folder)
            onClosed: {
                productSection.relocationDialog = null
                destroy()
            }
        }
    }
    Component {
        id: detailComponent
        PDVDialog {
            anchors.fill: parent
            onClose: productSection.detailPanel = null
        }
    }

    Component {
        id: libraryDialogComponent
        LibraryInstallDialog {
            anchors.fill: parent
            onConfirmed: backend.contentInstallation.addLibraryByUpid(upid, folder)
            onClosed: {
                productSection.libraryDialog = null
                destroy()
            }
        }
    }

    Controls.BusyIndicator {
        objectName: productSection.objectNamePrefix + "Busy"
        anchors.centerIn: parent
        visible: productSection.refreshing && productSection.rowCount === 0
        running: visible
        // Its look (the platform's own) is made the first time it shows and kept.
        style: null
        onVisibleChanged: if (visible && !style) style = indicatorStyle
        Component.onCompleted: if (visible) style = indicatorStyle
        Component {
            id: indicatorStyle
            Styles.BusyIndicatorStyle {}
        }
    }

    Column {
        id: emptyState
        objectName: productSection.objectNamePrefix + "Empty"
        visible: !productSection.refreshing && productSection.rowCount === 0
        anchors.centerIn: parent
        spacing: 16
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 175
            height: 175
            radius: width / 2
            color: ClientStyle.colors.zelBlue
            Text {
                anchors.centerIn: parent
                text: productSection.emptyIcon
                color: ClientStyle.colors.white
                font.family: ClientStyle.fonts.zelIconFont.name
                font.pixelSize: 64
            }
        }
        Text {
            objectName: productSection.objectNamePrefix + "EmptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: productSection.emptyTitle.toUpperCase()
            color: ClientStyle.colors.black60
            font.family: ClientStyle.fonts.bold.name
            font.weight: Font.Bold
            font.pixelSize: ClientStyle.fontSize.big
        }
        Text {
            objectName: productSection.objectNamePrefix + "EmptyMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            width: 400
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: productSection.emptyMessage
            color: ClientStyle.colors.black60
            font.family: ClientStyle.fonts.regular.name
            font.pixelSize: ClientStyle.fontSize.regular
        }
    }

    Item {
        id: content
        anchors.fill: parent
        visible: productSection.rowCount > 0

        Item {
            id: header
            objectName: productSection.objectNamePrefix + "Header"
            width: parent.width
            height: 140
            Row {
                x: 30
                y: 20
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ClientStyle.iconCode.angleRight
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.zelIconFont.name
                    font.pixelSize: 10
                }
                Text {
                    objectName: productSection.objectNamePrefix + "Breadcrumb"
                    text: productSection.breadcrumb
                    color: ClientStyle.colors.secondary
                    font.family: ClientStyle.fonts.regular.name
                    font.pixelSize: ClientStyle.fontSize.small
                }
            }
            Text {
                objectName: productSection.objectNamePrefix + "Title"
                x: 30
                y: 48
                text: productSection.title
                color: ClientStyle.colors.regular
                font.family: ClientStyle.fonts.bold.name
                font.weight: Font.Bold
                font.pixelSize: ClientStyle.fontSize.big
            }
            ButtonBulkAction {
                objectName: productSection.objectNamePrefix + "BulkAction"
                anchors.right: parent.right
                anchors.rightMargin: 30
                y: 44
                visible: productSection.bulkActionVisible
                text: productSection.bulkActionText
                icon: productSection.bulkActionIcon
                onClicked: productSection.bulkAction()
            }
            Row {
                x: 30
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                spacing: 6
                Repeater {
                    model: [{ style: ListViewStyle.Card, glyph: ClientStyle.iconCode.cards, name: "Cards" },
                            { style: ListViewStyle.List, glyph: ClientStyle.iconCode.list, name: "List" }]
                    Rectangle {
                        objectName: productSection.objectNamePrefix + "Style" + modelData.name
                        readonly property bool selected: backend.preferences.listViewStyle === modelData.style
                        width: 28
                        height: 28
                        radius: 14
                        color: selected ? ClientStyle.colors.buttonBlue : ClientStyle.colors.black05
                        Text {
                            anchors.centerIn: parent
                            text: modelData.glyph
                            color: parent.selected ? ClientStyle.colors.white : ClientStyle.colors.black50
                            font.family: ClientStyle.fonts.zelIconFont.name
                            font.pixelSize: 12
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: backend.preferences.listViewStyle = modelData.style
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: productSection.productType === "fullProducts" ? "qmlViewNotInstalledProducts" : productSection.objectNamePrefix + "List"
            visible: !productSection.cardStyle
            enabled: productSection.productViewsEnabled
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: visible ? productSection.model : null
            delegate: AvailableProductsListViewDelegate {
                width: list.width
                owner: productSection
            }
        }

        GridView {
            id: grid
            objectName: productSection.objectNamePrefix + "Grid"
            readonly property var dimensions: AvailableProducts.gridDimensions(width)
            visible: productSection.cardStyle
            enabled: productSection.productViewsEnabled
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: dimensions.cellWidth
            cellHeight: dimensions.cellWidth + 24
            model: visible ? productSection.model : null
            delegate: AvailableProductsCardViewDelegate {
                width: grid.cellWidth
                height: grid.cellHeight
                columns: grid.dimensions.columns
                owner: productSection
            }
        }
    }
}
