// The named objects of the loaded window: the automation keywords are made once from them, right
// after the load, so each must exist then with the members it had (content created later, when it
// is first shown, must carry no name).
#include "WindowHarness.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>

using namespace zel::cloud::client::test;

namespace {

using NamedObjectsTest = WindowTest;

// The QML type of an object without the number Qt gives each type of a loaded file.
QString typeName(const QObject& object)
{
    static const QRegularExpression suffix(QStringLiteral("(_QML(TYPE)?_[0-9]+)+$"));
    return QString::fromLatin1(object.metaObject()->className()).remove(suffix);
}

// One line per named object, found as the keyword bridge finds them: every descendant of the root
// object and the root itself. The counts of properties and methods stand for the keywords made.
QStringList namedObjects(QObject& root)
{
    QList<QObject*> objects = root.findChildren<QObject*>();
    objects.append(&root);
    QStringList lines;
    for (const QObject* object : objects) {
        if (object->objectName().isEmpty())
            continue;
        const QMetaObject* meta = object->metaObject();
        lines << QStringLiteral("%1 %2 properties %3 methods %4")
                     .arg(object->objectName(), typeName(*object))
                     .arg(meta->propertyCount())
                     .arg(meta->methodCount());
    }
    lines.sort();
    return lines;
}

QStringList readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(NamedObjectsTest, EveryNamedObjectExistsRightAfterTheLoad)
{
    QObject* root = open().rootObject();
    ASSERT_NE(root, nullptr);
    const QStringList found = namedObjects(*root);
    // What is found now, for comparing by hand when a change of the views means to change the list.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QFile actual(QStringLiteral(SCREENSHOT_DIR "/named-objects.txt"));
    if (actual.open(QIODevice::WriteOnly | QIODevice::Text))
        actual.write((found.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    const QStringList expected = readLines(QStringLiteral(NAMED_OBJECTS_FILE));
    ASSERT_FALSE(expected.isEmpty()) << "cannot read " << NAMED_OBJECTS_FILE;

    QStringList missing, added;
    for (const QString& line : expected)
        if (!found.contains(line))
            missing << line;
    for (const QString& line : found)
        if (!expected.contains(line))
            added << line;
    EXPECT_TRUE(missing.isEmpty()) << "missing or changed:\n"
                                   << missing.join('\n').toStdString();
    EXPECT_TRUE(added.isEmpty()) << "new or changed:\n"
                                 << added.join('\n').toStdString();
    EXPECT_EQ(found.size(), expected.size()) << "the list found is in " << SCREENSHOT_DIR "/named-objects.txt";
}
