import QtQuick 2.7
import QtQuick.Controls 1.4 as Controls
import com.velmora.client.Style 1.0
import com.velmora.client.Types 1.0
import "js/Conversion.js" as Conversion
import "../js/Links.js" as Links

// The changes of the product's versions, asked for once when the panel is built. Only this tab's
// own request counts: the state it shows starts with the request, and nothing arrives here once
// the panel is gone.
Item {
    id: tab
    property string upid: ""
    property string fromVersion: ""
    property string toVersion: ""
    property int changelogState: ChangelogViewModel.IdleState
    readonly property string failureText: qsTr("There is no change information for this release/version.")
                                          + backend.i18n.workaroundString
    height: changelogState === ChangelogViewModel.RetrievedState ? changes.implicitHeight
            : changelogState === ChangelogViewModel.IdleState ? 0 : 25

    Component.onCompleted: {
        if (upid === "") {
            console.log("Got empty upid, not retrieving changelog")
            changelogState = ChangelogViewModel.FailedState
            return
        }
        watcher.enabled = true
        changelogState = ChangelogViewModel.RetrievingState
        backend.changelog.retrieveChangelog(upid, fromVersion, toVersion)
    }
    Connections {
        id: watcher
        enabled: false
        target: backend.changelog
        function onStateChanged(state) { tab.changelogState = state }
    }

    Controls.BusyIndicator {
        objectName: "qmlPDVChangesBusy"
        visible: tab.changelogState === ChangelogViewModel.RetrievingState
        running: visible
        height: 25
        width: 25
    }
    Text {
        id: changes
        objectName: "qmlPDVChangesText"
        visible: tab.changelogState === ChangelogViewModel.RetrievedState
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.RichText
        linkColor: ClientStyle.colors.zelBlueLink
        text: visible ? "<style>p, li, ul, ol { color: " + ClientStyle.colors.secondary + "; }</style>"
                        + Conversion.safeRichText(backend.changelog.changelog) : ""
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.small
        onLinkActivated: Links.open(link)
    }
    Text {
        objectName: "qmlPDVChangesFailed"
        visible: tab.changelogState === ChangelogViewModel.FailedState
        width: parent.width
        wrapMode: Text.Wrap
        text: tab.failureText
        color: ClientStyle.colors.secondary
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: ClientStyle.fontSize.small
    }
}
