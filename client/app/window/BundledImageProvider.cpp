#include "window/BundledImageProvider.h"

#include <QDir>
#include <QImageReader>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSGTexture>

namespace zel::cloud::client {

namespace {

// A reader of PNG alone: without format detection it asks no image-format plugin whether it
// reads the file (asking loads each of them).
void readAsPng(QImageReader& reader)
{
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
}

// Decodes when a texture is made, so that no decoded copy stays beside the texture; the texture
// drops its own once it is uploaded.
class PngTextureFactory : public QQuickTextureFactory {
public:
    PngTextureFactory(const QString& path, const QSize& size)
        : m_path(path)
        , m_size(size)
    {
    }

    QSGTexture* createTexture(QQuickWindow* window) const override
    {
        const QImage picture = image();
        return picture.isNull() ? nullptr : window->createTextureFromImage(picture);
    }

    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_size.width() * m_size.height() * 4; }

    QImage image() const override
    {
        QImageReader reader(m_path);
        readAsPng(reader);
        if (reader.size() != m_size)
            reader.setScaledSize(m_size);
        return reader.read();
    }

private:
    QString m_path;
    QSize m_size;
};

// The size to decode at: the one asked for, the missing side kept in proportion.
QSize sizeFor(const QSize& natural, const QSize& requested)
{
    if (requested.width() <= 0 && requested.height() <= 0)
        return natural;
    if (requested.width() > 0 && requested.height() > 0)
        return requested;
    if (requested.width() > 0)
        return QSize(requested.width(), qMax(1, int(qint64(natural.height()) * requested.width() / natural.width())));
    return QSize(qMax(1, int(qint64(natural.width()) * requested.height() / natural.height())), requested.height());
}

} // namespace

const QString BundledImageProvider::kName = QStringLiteral("bundle");

BundledImageProvider::BundledImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture)
{
}

QQuickTextureFactory* BundledImageProvider::requestTexture(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Only files under the resource root: a path that climbs out of it names nothing.
    const QString relative = QDir::cleanPath(id);
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1String("..")))
        return nullptr;
    const QString path = QStringLiteral(":/") + relative;
    QImageReader reader(path);
    readAsPng(reader);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return nullptr;
    if (size)
        *size = natural;
    return new PngTextureFactory(path, sizeFor(natural, requestedSize));
}

} // namespace zel::cloud::client
