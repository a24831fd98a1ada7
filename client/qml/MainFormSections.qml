import QtQuick 2.7
import QtQuick.Controls 1.4
import com.velmora.client.Style 1.0

// The three product sections, one shown at a time: the sidebar's index chooses (tabs invisible).
TabView {
    id: sections
    objectName: "qmlSectionsTab"
    property Item overlayParent: sections
    property var firstInstallationDialog: null

    tabsVisible: false
    frameVisible: false

    Tab {
        active: true
        AvailableProducts {
            objectName: "qmlInstalledProducts"
            productType: "installedProducts"
            title: qsTr("INSTALLED PRODUCTS") + backend.i18n.workaroundString
            breadcrumb: qsTr("Installed Products") + backend.i18n.workaroundString
            bulkActionText: qsTr("RELOCATE ALL") + backend.i18n.workaroundString
            bulkActionIcon: ClientStyle.iconCode.magnifier
            bulkActionVisible: backend.productBatchRelocation.numberOfRelocatableProducts > 0
            emptyTitle: qsTr("No products installed yet") + backend.i18n.workaroundString
            emptyMessage: qsTr("You can install products from the Not installed section.") + backend.i18n.workaroundString
            emptyIcon: ClientStyle.iconCode.install
            model: backend.installedProductsModel
            scan: backend.installedProductsScan
            overlayParent: sections.overlayParent
            firstInstallationDialog: sections.firstInstallationDialog
        }
    }
    Tab {
        active: true
        AvailableProducts {
            objectName: "qmlUpdates"
            productType: "updates"
            title: qsTr("AVAILABLE UPDATES") + backend.i18n.workaroundString
            breadcrumb: qsTr("Available Updates") + backend.i18n.workaroundString
            bulkActionText: qsTr("UPDATE ALL") + backend.i18n.workaroundString
            bulkActionIcon: ClientStyle.iconCode.update
            bulkActionVisible: backend.deployableProductsCheck.updateAllEnabled === true
            emptyTitle: qsTr("All your products are up-to-date") + backend.i18n.workaroundString
            emptyMessage: qsTr("No updates are available for the moment.") + backend.i18n.workaroundString
            emptyIcon: ClientStyle.iconCode.check
            model: backend.updatesModel
            scan: backend.updatesScan
            overlayParent: sections.overlayParent
            firstInstallationDialog: sections.firstInstallationDialog
        }
    }
    Tab {
        active: true
        AvailableProducts {
            objectName: "qmlFullProducts"
            productType: "fullProducts"
            title: qsTr("NOT INSTALLED") + backend.i18n.workaroundString
            breadcrumb: qsTr("Not Installed") + backend.i18n.workaroundString
            bulkActionText: qsTr("INSTALL ALL") + backend.i18n.workaroundString
            bulkActionIcon: ClientStyle.iconCode.install
            bulkActionVisible: backend.deployableProductsCheck.installAllEnabled === true
            emptyTitle: qsTr("You have no products to install") + backend.i18n.workaroundString
            emptyIcon: ClientStyle.iconCode.install
            model: backend.fullProductsModel
            scan: backend.fullProductsScan
            overlayParent: sections.overlayParent
            firstInstallationDialog: sections.firstInstallationDialog
        }
    }
}
