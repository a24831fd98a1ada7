pragma Singleton
import QtQuick 2.7

// The constants every view shares: colours, font sizes, the faces and the icon font's letters.
QtObject {
    // This client is the Windows client on our platform layer: the views take the Windows forms.
    readonly property bool windowsForms: true

    readonly property QtObject colors: QtObject {
        readonly property color regular: "#000000"
        readonly property color secondary: "#888888"
        readonly property color disabled: "#cccccc"
        readonly property color critical: "#ee383f"
        readonly property color error: "#ee383f"
        readonly property color warning: "#f2890d"
        readonly property color information: "#3e8cbb"
        readonly property color success: "#42a814"
        readonly property color zelBlueLink: "#3e8cbb"
        readonly property color buttonBlue: "#3e8cbb"
        readonly property color buttonBlueHover: "#376895"
        readonly property color zelBlue: "#5d86a0"
        readonly property color zelLightBlue: "#a4c3de"
        readonly property color zelVeryLightBlue: "#e6ecf2"
        readonly property color zelDarkBlue: "#465b71"
        readonly property color borderColor: "#e6e6e6"
        readonly property color sidebarBg: "#f9f9f9"
        readonly property color headerBg: "#2a2c2e"
        readonly property color buttonDisabled: "#cccccc"
        readonly property color white: "#FFFFFF"
        readonly property color white90: "#E6FFFFFF"
        readonly property color white80: "#CCFFFFFF"
        readonly property color white60: "#99FFFFFF"
        readonly property color white50: "#80FFFFFF"
        readonly property color white10: "#1AFFFFFF"
        readonly property color white05: "#0DFFFFFF"
        readonly property color black: "#000000"
        readonly property color black90: "#E6000000"
        readonly property color black80: "#CC000000"
        readonly property color black60: "#99000000"
        readonly property color black50: "#80000000"
        readonly property color black30: "#4D000000"
        readonly property color black10: "#1A000000"
        readonly property color black05: "#0D000000"
        readonly property color popupBackground: black60
        readonly property color sidebarText: regular
        readonly property color loginScreenTitle: black
        readonly property color loginScreenText: black60
        readonly property color headerText: white
        readonly property color bodyBg: white
    }

    readonly property QtObject fontSize: QtObject {
        readonly property int xsmall: 10
        readonly property int small: 12
        readonly property int regular: 13
        readonly property int medium: 15
        readonly property int big: 18
    }

    readonly property QtObject lineHeight: QtObject {
        readonly property real paragraph: 1.2
    }

    // The bundled faces, registered by the window from the resources before the views load (a
    // loader given the file would read a copy of it): each loader names its face's family.
    readonly property QtObject fonts: QtObject {
        readonly property FontLoader regular: FontLoader { name: "Roboto" }
        readonly property FontLoader bold: FontLoader { name: "Roboto" }
        readonly property FontLoader light: FontLoader { name: "Roboto" }
        readonly property FontLoader medium: FontLoader { name: "Roboto" }
        readonly property FontLoader black: FontLoader { name: "Roboto" }
        readonly property FontLoader zelIconFont: FontLoader { name: "zelIconFont" }
    }

    // The letter of each symbol in the icon font (the font is made by fonts/make-icon-font.py).
    readonly property QtObject iconCode: QtObject {
        readonly property string zelLogo: "a"
        readonly property string user: "b"
        readonly property string addUser: "c"
        readonly property string key: "d"
        readonly property string login: "e"
        readonly property string refresh: "f"
        readonly property string retry: "g"
        readonly property string angleRight: "h"
        readonly property string install: "i"
        readonly property string checkCircle: "j"
        readonly property string nothingInstalled: "k"
        readonly property string relocateAll: "m"
        readonly property string check: "n"
        readonly property string clock: "o"
        readonly property string drive: "q"
        readonly property string ellipsis: "u"
        readonly property string update: "v"
        readonly property string abort: "w"
        readonly property string close: "x"
        readonly property string warning: "y"
        readonly property string extLink: "z"
        readonly property string eyeOpen: "E"
        readonly property string eyeClosed: "F"
        readonly property string caretDown: "I"
        readonly property string caretUp: "J"
        readonly property string caretLeft: "K"
        readonly property string caretRight: "L"
        readonly property string play: "M"
        readonly property string pause: "N"
        readonly property string cards: "O"
        readonly property string list: "P"
        readonly property string arrowDown: "Q"
        readonly property string cloudFull: "R"
        readonly property string folder: "S"
        readonly property string player: "T"
        readonly property string playerRetina: "U"
        readonly property string pauseCircle: "V"
        readonly property string abortCircle: "W"
        readonly property string magnifier: "X"
    }

    // The action button's styles of the product lists: texts, glyphs and colours, each with its
    // hover form, and the status text of the progress line. The player's glyph has a form of its
    // own for high-resolution screens.
    readonly property var buttonProgress: ({
        waiting: { name: "waiting", text: "WAITING", hoverText: "WAITING", icon: iconCode.clock, hoverIcon: iconCode.clock,
                color: colors.black30, hoverColor: colors.black30, statusText: "Waiting" },
        downloadProblem: { name: "downloadProblem", text: "WAITING", hoverText: "WAITING", icon: iconCode.clock, hoverIcon: iconCode.clock,
                color: colors.black30, hoverColor: colors.black30, statusText: "Waiting for connection" },
        downloadFailed: { name: "downloadFailed", text: "FAILED", hoverText: "RETRY", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.error, hoverColor: colors.zelBlueLink, statusText: "Download failed" },
        install: { name: "install", text: "INSTALL", hoverText: "INSTALL", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.black50, hoverColor: colors.zelBlueLink, statusText: "" },
        addLibrary: { name: "addLibrary", text: "ADD LIBRARY", hoverText: "ADD LIBRARY", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.black50, hoverColor: colors.zelBlueLink, statusText: "" },
        installing: { name: "installing", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "" },
        installingDownloading: { name: "installingDownloading", text: "DOWNLOADING", hoverText: "DOWNLOADING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Downloading" },
        installingPaused: { name: "installingPaused", text: "PAUSED", hoverText: "PAUSED", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Paused" },
        installingUpdating: { name: "installingUpdating", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Updating" },
        installingInstalling: { name: "installingInstalling", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Installing" },
        installingInstalled: { name: "installingInstalled", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Installed" },
        installingWaiting: { name: "installingWaiting", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Waiting" },
        installingNoStatus: { name: "installingNoStatus", text: "INSTALLING", hoverText: "INSTALLING", icon: iconCode.install, hoverIcon: iconCode.install,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "" },
        installFailed: { name: "installFailed", text: "FAILED", hoverText: "RETRY", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.error, hoverColor: colors.zelBlueLink, statusText: "Install failed" },
        updateFailed: { name: "updateFailed", text: "FAILED", hoverText: "RETRY", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.error, hoverColor: colors.zelBlueLink, statusText: "Update failed" },
        updateInstallFailed: { name: "updateInstallFailed", text: "FAILED", hoverText: "RETRY", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.error, hoverColor: colors.zelBlueLink, statusText: "Update failed" },
        update: { name: "update", text: "UPDATE", hoverText: "UPDATE", icon: iconCode.update, hoverIcon: iconCode.update,
                color: colors.black50, hoverColor: colors.zelBlueLink, statusText: "" },
        updatingWaiting: { name: "updatingWaiting", text: "UPDATING", hoverText: "UPDATING", icon: iconCode.update, hoverIcon: iconCode.update,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Waiting" },
        updatingUpdating: { name: "updatingUpdating", text: "UPDATING", hoverText: "UPDATING", icon: iconCode.update, hoverIcon: iconCode.update,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Updating" },
        updatingDownloading: { name: "updatingDownloading", text: "DOWNLOADING", hoverText: "DOWNLOADING", icon: iconCode.update, hoverIcon: iconCode.update,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Downloading" },
        updatingPaused: { name: "updatingPaused", text: "PAUSED", hoverText: "PAUSED", icon: iconCode.update, hoverIcon: iconCode.update,
                color: colors.zelLightBlue, hoverColor: colors.zelLightBlue, statusText: "Paused" },
        updateInstallationBroken: { name: "updateInstallationBroken", text: "UPDATE", hoverText: "UPDATE", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.warning, hoverColor: colors.zelBlueLink, statusText: "" },
        installedInstallationBroken: { name: "installedInstallationBroken", text: "REPAIR", hoverText: "REPAIR", icon: iconCode.warning, hoverIcon: iconCode.retry,
                color: colors.warning, hoverColor: colors.zelBlueLink, statusText: "" },
        fullVersion: { name: "fullVersion", text: "FULL VERSION", hoverText: "REINSTALL", icon: iconCode.checkCircle, hoverIcon: iconCode.update,
                color: colors.black50, hoverColor: colors.zelBlueLink, statusText: "" },
        player: { name: "player", text: "PLAYER", hoverText: "REINSTALL", icon: iconCode.player, hoverIcon: iconCode.update, iconHiRes: iconCode.playerRetina,
                color: colors.black50, hoverColor: colors.zelBlueLink, statusText: "" },
        installedPlayer: { name: "installedPlayer", text: "INSTALLED", hoverText: "INSTALLED", icon: iconCode.check, hoverIcon: iconCode.check,
                color: colors.success, hoverColor: colors.success, statusText: "" }
    })
}
