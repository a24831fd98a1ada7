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

// The resource path of a picture id, empty for an id that climbs out of the resource root.
QString resourcePath(const QString& id)
{
    const QString relative = QDir::cleanPath(id);
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1String("..")))
        return {};
    return QStringLiteral(":/") + relative;
}

// Reads a picture's size and decodes it at the size asked for; an unreadable one has no size.
BundledImageProvider::Decoded decodeAt(const QString& path, const QSize& requestedSize)
{
    BundledImageProvider::Decoded decoded;
    if (path.isEmpty())
        return decoded;
    QImageReader reader(path);
    readAsPng(reader);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return decoded;
    decoded.natural = natural;
    decoded.size = sizeFor(natural, requestedSize);
    if (decoded.size != natural)
        reader.setScaledSize(decoded.size);
    decoded.picture = reader.read();
    return decoded;
}

} // namespace

const QString BundledImageProvider::kName = QStringLiteral("bundle");

BundledImageProvider::BundledImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture)
{
}

// A decode still running ends before the provider goes.
BundledImageProvider::~BundledImageProvider()
{
    dropPrefetched();
}

void BundledImageProvider::prefetch(const QString& id, const QSize& requestedSize)
{
    QMutexLocker lock(&m_mutex);
    if (m_prefetched.valid())
        return;
    m_prefetchedId = id;
    m_prefetched = std::async(std::launch::async, decodeAt, resourcePath(id), requestedSize);
}

void BundledImageProvider::dropPrefetched()
{
    std::future<Decoded> pending;
    {
        QMutexLocker lock(&m_mutex);
        pending = std::move(m_prefetched);
        m_prefetchedId.clear();
    }
    if (pending.valid())
        pending.wait();
}

QQuickTextureFactory* BundledImageProvider::requestTexture(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Only files under the resource root: a path that climbs out of it names nothing.
    const QString path = resourcePath(id);
    if (path.isEmpty())
        return nullptr;
    Decoded decoded;
    {
        QMutexLocker lock(&m_mutex);
        if (m_prefetched.valid() && m_prefetchedId == id) {
            decoded = m_prefetched.get();
            m_prefetchedId.clear();
            // Asked at another size, it is decoded anew at that one.
            if (decoded.natural.isValid() && decoded.size != sizeFor(decoded.natural, requestedSize))
                decoded = Decoded();
        }
    }
    if (!decoded.natural.isValid())
        decoded = decodeAt(path, requestedSize);
    if (!decoded.natural.isValid())
        return nullptr;
    if (size)
        *size = decoded.natural;
    return new PngTextureFactory(path, decoded.size, std::move(decoded.picture));
}

} // namespace zel::cloud::client
