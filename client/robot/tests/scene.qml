import QtQuick 2.0

Item {
    objectName: "root"
    property string title: "scene"

    Item { objectName: "first"; property int number: 1 }
    Item { objectName: "first"; property int number: 2 }
    Item { property int unnamed: 3 }
    Item { objectName: "probe"; property string text: "qml" }
    Item {
        objectName: "doomed"
        property int number: 5
    }
}
