.pragma library

// The grid of cards: how many columns a width holds and how wide each cell is (never below one
// pixel, however narrow the section).
function gridDimensions(width) {
    var w = Math.max(0, Number(width) || 0)
    var columns, cell
    if (w < 800) {
        columns = 3
        cell = Math.floor(w / 3) - 5
    } else if (w <= 1100) {
        columns = 4
        cell = Math.floor(w / 4) - 5
    } else if (w <= 1400) {
        columns = 5
        cell = Math.floor(w / 5) - 5
    } else if (w <= 1800) {
        columns = 6
        cell = Math.floor(w / 6)
    } else {
        columns = 7
        cell = Math.floor(w / 7)
    }
    return { "columns": columns, "cellWidth": Math.max(1, cell) }
}

function cardImageLeftMargin(columns, index) {
    if (columns === 3 || columns === 4 || columns === 5)
        return 6 * (index % columns)
    return 0
}

function isReinstallFromInstalledProducts(section, hoverText) {
    return section === "installedProducts" && (hoverText === "REINSTALL" || hoverText === "REPAIR")
}

function isDownloadSizeVisible(size, artifactAvailable, section, hoverText) {
    if (!artifactAvailable || !(Number(size) > 0))
        return false
    if (section !== "installedProducts")
        return true
    return isReinstallFromInstalledProducts(section, hoverText)
}

// What a row shows and offers follows its download list status, through these functions.

var updatesStyles = {
    1: "waiting", 16: "waiting",
    2: "installingDownloading",
    3: "downloadProblem", 18: "downloadProblem",
    4: "installingPaused",
    5: "downloadFailed", 20: "downloadFailed",
    6: "installingWaiting", 7: "installingWaiting",
    8: "installingInstalling",
    10: "updateFailed",
    17: "updatingDownloading",
    19: "updatingPaused",
    21: "update",
    22: "updatingWaiting", 24: "updatingWaiting",
    23: "updatingUpdating",
    25: "updateInstallFailed",
    26: "updateInstallationBroken"
}

var productStyles = {
    1: "waiting", 16: "waiting",
    2: "installingDownloading", 17: "installingDownloading",
    3: "downloadProblem", 18: "downloadProblem",
    4: "installingPaused", 19: "installingPaused",
    5: "downloadFailed", 20: "downloadFailed",
    6: "install",
    7: "installingWaiting", 22: "installingWaiting",
    8: "installingInstalling",
    10: "installFailed",
    21: "installing",
    23: "installingUpdating",
    25: "updateInstallFailed",
    26: "installedInstallationBroken"
}

// The statuses of the table that have no style of their own, each chosen by the row.
function otherStyleName(status, rootState, isPlayer, artifactAvailable) {
    if (rootState === "updates") {
        if (status === 9)
            return isPlayer ? "installedPlayer" : "installingWaiting"
        return "update"
    }
    if (status === 9)
        return isPlayer ? "installedPlayer" : "installingInstalled"
    if (status === 24)
        return isPlayer ? "installedPlayer" : "installingNoStatus"
    if (!artifactAvailable)
        return "addLibrary"
    if (rootState === "installedProducts")
        return isPlayer ? "player" : "fullVersion"
    return "install"
}

// The button style of a row: its texts, glyphs, colours and the progress line's status text, taken
// from the views' style table (ClientStyle.buttonProgress), which the caller hands in.
function buttonStyle(status, rootState, isPlayer, artifactAvailable, styles) {
    var table = rootState === "updates" ? updatesStyles : productStyles
    var name = table.hasOwnProperty(status) ? table[status] : otherStyleName(status, rootState, isPlayer, artifactAvailable)
    var style = styles[name]
    if (style === undefined) {
        console.warn("Missing status " + status + " " + rootState)
        return rootState === "updates" ? styles.update : styles.install
    }
    return style
}

// The progress line under a row: queued, running and finishing downloads and installations.
function hasProgressLine(status, deploymentSource) {
    if (status === 6)
        return deploymentSource === 0
    return (status >= 1 && status <= 4) || (status >= 7 && status <= 9) || (status >= 16 && status <= 19)
           || (status >= 21 && status <= 24)
}

function isDownloading(status) {
    return status === 2 || status === 17
}

// Statuses whose length nobody knows: the bar moves without a value.
function isIndeterminate(status) {
    return status === 3 || status === 8 || status === 18 || status === 23
}

// Queued, running and paused downloads can be paused, resumed and cancelled.
function hasStartStop(status) {
    return (status >= 1 && status <= 4) || (status >= 16 && status <= 19)
}

function isPaused(status) {
    return status === 4 || status === 19
}

function isFailed(status) {
    return status === 5 || status === 10 || status === 20 || status === 25
}

// The bar's fill, 0 to 1: the download itself while it runs or from a medium; after it the
// installation's part, the last quarter.
function barValue(status, progress, deploymentSource) {
    var value = Number(progress)
    if (!isFinite(value))
        value = 0
    value = Math.min(1, Math.max(0, value))
    if (hasStartStop(status) || deploymentSource !== 0)
        return value
    return Math.min(1, 0.75 + value / 3)
}

// "LOCATE" offers a folder for a not installed product that can be imported from one.
function isLocatable(rootState, status, artifactAvailable, productIsImportable) {
    return rootState === "fullProducts" && status === 0 && artifactAvailable && productIsImportable
}

var rowRoles = ["name", "status", "version", "installedVersion", "totalBytes", "downloadBytes", "deploymentSource",
                "failureReason", "company", "vendor", "website", "bundleName", "cardIcon", "cardIconHiRes",
                "headerImage", "headerImageHiRes", "headerBackgroundColor", "descriptionShort", "isPlayer", "upid",
                "downloadID", "contentDir", "installDir", "installDirVst", "installDirVst64", "contentDirBroken",
                "installDirBroken", "installDirVstBroken", "installDirVst64Broken", "artifactAvailable",
                "productIsImportable"]

// The values of a delegate's row that the actions and dialogs take with them.
function rowValues(model) {
    var values = {}
    for (var i = 0; i < rowRoles.length; ++i)
        values[rowRoles[i]] = model[rowRoles[i]]
    return values
}
