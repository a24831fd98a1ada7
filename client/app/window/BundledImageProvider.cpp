#include "window/BundledImageProvider.h"

#include <QDir>
#include <QImageReader>
#include <QMutex>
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

QImage decodePng(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    readAsPng(reader);
    if (reader.size() != size)
        reader.setScaledSize(size);
    return reader.read();
}

// Holds the decoded picture until its texture is made and hands it over: the texture drops it once
// uploaded, so no decoded copy stays beside the texture. Asked for the picture again later (a
// window made anew), it decodes it again.
class PngTextureFactory : public QQuickTextureFactory {
public:
    PngTextureFactory(const QString& path, const QSize& size, QImage picture)
        : m_path(path)
        , m_size(size)
        , m_picture(std::move(picture))
    {
    }

    QSGTexture* createTexture(QQuickWindow* window) const override
    {
        QImage picture;
        {
            QMutexLocker lock(&m_mutex);
            picture = m_picture.isNull() ? decode() : m_picture;
            m_picture = QImage();
        }
        return picture.isNull() ? nullptr : window->createTextureFromImage(picture);
    }

    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_size.width() * m_size.height() * 4; }

    QImage image() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_picture.isNull() ? decode() : m_picture;
    }

    QImage decode() const { return decodePng(m_path, m_size); }

private:
    QString m_path;
    QSize m_size;
    mutable QMutex m_mutex;
    mutable QImage m_picture;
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
    const QSize wanted = sizeFor(natural, requestedSize);
    return new PngTextureFactory(path, wanted, decodePng(path, wanted));
}

} // namespace zel::cloud::client
