#include "window/BundledFonts.h"

#include <QByteArray>
#include <QDebug>
#include <QFontDatabase>
#include <QResource>

namespace zel::cloud::client {

namespace {

QString registerFace(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    // Stored as it is, the data stays where it is and the font database shares it; a compressed
    // face has to be unpacked into memory first.
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), int(resource.size()))
        : resource.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        qWarning().noquote() << "Cannot register the font" << path;
        return {};
    }
    return families.first();
}

} // namespace

QStringList bundledFontPaths()
{
    return {QStringLiteral(":/fonts/Roboto-Regular.ttf"), QStringLiteral(":/fonts/Roboto-Bold.ttf"),
        QStringLiteral(":/fonts/Roboto-Light.ttf"), QStringLiteral(":/fonts/Roboto-Medium.ttf"),
        QStringLiteral(":/fonts/Roboto-Black.ttf"), QStringLiteral(":/fonts/zelIconFont.ttf")};
}

QStringList registerBundledFonts()
{
    static const QStringList families = [] {
        QStringList names;
        for (const QString& path : bundledFontPaths())
            names << registerFace(path);
        return names;
    }();
    return families;
}

} // namespace zel::cloud::client
