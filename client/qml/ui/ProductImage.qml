import QtQuick 2.7
import com.velmora.client.Style 1.0
import "js/Conversion.js" as Conversion

// A product's picture for the screen's pixel ratio; without one, or when it fails to load, the
// fallback artwork with the name's initials.
Item {
    id: productImage
    property string image: ""
    property string imageHiRes: ""
    property string name: ""
    property int initialsSize: 14
    readonly property bool fallback: picture.status !== Image.Ready || String(picture.source) === Conversion.fallbackImage
    clip: true

    Image {
        id: picture
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        // The pixmap cache shares one decoded image between every row that shows it.
        cache: true
        source: Conversion.imageForPixelRatio(px, productImage.image, productImage.imageHiRes, Conversion.fallbackImage)
    }
    // Shown when the product's own picture fails to load.
    Image {
        anchors.fill: parent
        visible: picture.status === Image.Error
        fillMode: Image.PreserveAspectCrop
        source: visible ? Conversion.fallbackImage : ""
        sourceSize.width: 200
    }
    Text {
        objectName: "qmlProductImageInitials"
        anchors.centerIn: parent
        visible: productImage.fallback
        text: Conversion.firstLettersOfProductName(productImage.name)
        textFormat: Text.PlainText
        color: ClientStyle.colors.white80
        font.family: ClientStyle.fonts.regular.name
        font.pixelSize: productImage.initialsSize
    }
}
