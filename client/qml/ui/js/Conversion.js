.pragma library

// The local path of a folder URL as the user knows it; other URLs as they are.
function urlToString(url) {
    var text = String(url)
    if (text.indexOf("file://") !== 0)
        return text
    // Qt's local-file conversion: the authority goes, the escapes are decoded, the leading "/" stays.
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

var byteUnits = ["Bytes", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]

// A size for people: 1024 stays "1024 Bytes"; up to MB whole numbers rounded up, from GB on two
// decimals. The largest unit is the last: beyond it the number grows instead.
function formatBytes(bytes) {
    var value = Number(bytes)
    if (!isFinite(value) || value < 0)
        value = 0
    var unit = 0
    while (value > 1024 && unit < byteUnits.length - 1) {
        value /= 1024
        ++unit
    }
    var shown = unit < 3 ? String(Math.ceil(value)) : value.toFixed(2)
    return shown + " " + byteUnits[unit]
}

function plural(count, singular, several) {
    return count + (count === 1 ? singular : several)
}

// A remaining time for people; "?" while none is known.
function formatSeconds(seconds) {
    var value = Math.floor(Number(seconds))
    if (!isFinite(value) || value < 0)
        return "?"
    var hours = Math.floor(value / 3600)
    var minutes = Math.floor((value % 3600) / 60)
    if (hours > 0)
        return plural(hours, " hour ", " hours ") + plural(minutes, " minute", " minutes")
    if (minutes > 0)
        return plural(minutes, " minute", " minutes")
    return plural(value, " second", " seconds")
}

// The progress line's text of a running download.
function progressText(remainingSeconds, remainingBytes, totalBytes) {
    var received = Number(totalBytes) - Number(remainingBytes)
    if (received <= 0)
        return "Starting"
    if (Number(remainingSeconds) <= 0 && Number(remainingBytes) > 0)
        return formatBytes(received) + " of " + formatBytes(totalBytes) + " "
    return formatSeconds(remainingSeconds) + " remaining \u2013 " + formatBytes(received) + " of "
           + formatBytes(totalBytes) + " "
}

var fallbackImage = "qrc:/images/VB_artwork.png"

// The image for the screen: the high-resolution one on a high-resolution screen when there is one.
function imageForPixelRatio(pixelRatio, image, imageHiRes, fallback) {
    var low = image ? String(image) : ""
    var high = imageHiRes ? String(imageHiRes) : ""
    if (pixelRatio !== 1 && high !== "")
        return high
    if (low !== "")
        return low
    return fallback === undefined ? fallbackImage : fallback
}

// What the fallback artwork shows of a name: the first letters of its first three words.
function firstLettersOfProductName(name) {
    var words = String(name || "").split(/\s+/)
    var letters = ""
    for (var i = 0; i < words.length && letters.length < 3; ++i) {
        if (words[i] !== "")
            letters += words[i].charAt(0)
    }
    return letters
}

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
