.pragma library

// Every page the views open, in one place.
var passwordReset = "https://id.velmora.com/password/reset"
var eula = "https://www.velmora.com/legal/eula"
var terms = "https://www.velmora.com/legal/terms"
var velmoIdInfo = "https://id.velmora.com/about"
var batchRelocationArticle = "https://support.velmora.com/articles/relocate-content-libraries"
var usageDataArticle = "https://support.velmora.com/articles/usage-data"
var ariaProject = "https://aria2.github.io/"
var ariaSource = "https://github.com/aria2/aria2"

// Opens a link in the browser, but only a web address: a file: or custom-scheme link could start
// a local program.
function open(url) {
    var text = String(url)
    var scheme = text.split(":")[0].toLowerCase()
    if (scheme !== "http" && scheme !== "https") {
        console.info("Not opening a link that is no web address")
        return false
    }
    return Qt.openUrlExternally(text)
}
