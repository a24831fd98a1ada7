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
