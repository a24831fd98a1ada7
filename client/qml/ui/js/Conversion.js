.pragma library

// Sizes, durations, progress lines, file URLs and images as the product views show them.

var kUnits = ["Bytes", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]

// 1024 stays "1024 Bytes"; up to MB the next whole number, from GB on two decimals. The largest
// unit takes whatever is left, so no size runs past the list.
function formatBytes(bytes) {
    var value = Number(bytes)
    if (!isFinite(value) || value < 0)
        value = 0
    var unit = 0
    while (value > 1024 && unit < kUnits.length - 1) {
        value /= 1024
        ++unit
    }
    if (unit < 3)
        return Math.ceil(value) + " " + kUnits[unit]
    return value.toFixed(2) + " " + kUnits[unit]
}

function formatSeconds(seconds) {
    var value = Math.floor(Number(seconds))
    if (!isFinite(value) || value < 0)
        return "?"
    var hours = Math.floor(value / 3600)
    var minutes = Math.floor((value % 3600) / 60)
    if (hours > 0)
        return hours + (hours === 1 ? qsTr(" hour ") : qsTr(" hours ")) + minutes
            + (minutes === 1 ? qsTr(" minute") : qsTr(" minutes"))
    if (minutes > 0)
        return minutes + (minutes === 1 ? qsTr(" minute") : qsTr(" minutes"))
    return value + (value === 1 ? qsTr(" second") : qsTr(" seconds"))
}

function progressText(remainingSeconds, remainingBytes, totalBytes) {
    var received = Math.max(0, Number(totalBytes) - Number(remainingBytes))
    if (!(received > 0))
        return qsTr("Starting")
    if (!(Number(remainingSeconds) > 0) && Number(remainingBytes) > 0)
        return qsTr("%1 of %2 ").arg(formatBytes(received)).arg(formatBytes(totalBytes))
    return qsTr("%1 remaining – %2 of %3 ").arg(formatSeconds(remainingSeconds)).arg(formatBytes(received))
        .arg(formatBytes(totalBytes))
}

// The local path of a folder URL as the user knows it (Qt's local-file conversion: the authority
// goes, the escapes are decoded, the leading "/" stays); other URLs as they are.
function urlToString(url) {
    var text = String(url)
    if (text.indexOf("file://") !== 0)
        return text
    var path = text.substring("file://".length)
    // A URL with a host names a network share.
    if (path.charAt(0) !== "/")
        path = "//" + path
    try {
        return decodeURIComponent(path)
    } catch (malformed) {
        return path
    }
}

function imageForPixelRatio(pixelRatio, image, hiResImage, fallback) {
    if (pixelRatio !== 1 && hiResImage && String(hiResImage) !== "")
        return hiResImage
    if (image && String(image) !== "")
        return image
    return fallback ? fallback : "qrc:/images/VB_artwork.png"
}

// At most three: the first letter of each word of the name.
function firstLettersOfProductName(name) {
    var words = String(name || "").split(/\s+/).filter(function (word) { return word.length > 0 })
    var letters = ""
    for (var i = 0; i < words.length && i < 3; ++i)
        letters += words[i].charAt(0)
    return letters
}

var fallbackImage = "qrc:/images/VB_artwork.png"

// Service text placed into rich text: it shows as written and never becomes markup.
function escapeHtml(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}

// The words of a service's rich text without its markup, for a short preview.
function plainText(html) {
    return String(html === undefined || html === null ? "" : html).replace(/<[^>]*>/g, " ")
        .replace(/&nbsp;/g, " ").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, "\"")
        .replace(/&#39;/g, "'").replace(/&amp;/g, "&").replace(/\s+/g, " ").trim()
}

// A service's rich text made safe to show: nothing in it may make the client load an address or
// read a local file, so images, style sheets, frames and objects go, and so do attributes that
// name a resource. Links stay; where they lead is decided when one is clicked.
function safeRichText(html) {
    return String(html === undefined || html === null ? "" : html)
        .replace(/<\s*(script|style|object|iframe|frame|embed)\b[^>]*>[\s\S]*?<\s*\/\s*\1\s*>/gi, "")
        .replace(/<\s*\/?\s*(img|link|meta|object|embed|iframe|frame|base|source|video|audio|input)\b[^>]*>/gi, "")
        .replace(/\s(src|background|srcset|poster|data)\s*=\s*("[^"]*"|'[^']*'|[^\s>]+)/gi, "")
        .replace(/url\s*\([^)]*\)/gi, "")
}
