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
