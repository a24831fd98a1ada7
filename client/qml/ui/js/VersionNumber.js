.pragma library

// The version after an installed one: a text of exactly three dotted whole numbers gets its third
// number raised by one; any other text is passed unchanged.
function incrementMicro(version) {
    var text = String(version === undefined || version === null ? "" : version)
    var parts = /^(\d+)\.(\d+)\.(\d+)$/.exec(text)
    if (!parts)
        return text
    return parts[1] + "." + parts[2] + "." + String(Number(parts[3]) + 1)
}
