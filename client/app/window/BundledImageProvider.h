#pragma once

#include <QMutex>
#include <QQuickImageProvider>

#include <future>

namespace zel::cloud::client {

// The pictures of the client's own resources, seen by QML as "image://bundle/<path under the
// resource root>". They are all PNG files: naming the format spares the search through every
// image-format plugin that a plain file URL costs at the first image. A picture is decoded once,
// at the size asked for, and handed to its texture, which keeps the only copy until it is uploaded.
class BundledImageProvider : public QQuickImageProvider {
public:
    static const QString kName;

    BundledImageProvider();
    ~BundledImageProvider() override;

    // Starts decoding a picture on a thread of its own, so that it overlaps the build of the views
    // that show it; the first request of the same picture at the same size takes it. One at a time.
    void prefetch(const QString& id, const QSize& requestedSize);
    // Drops a prefetched picture that no view asked for, so that it holds no memory.
    void dropPrefetched();

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;

    struct Decoded {
        QSize natural, size;
        QImage picture;
    };

private:
    QMutex m_mutex;
    QString m_prefetchedId;
    std::future<Decoded> m_prefetched;
};

} // namespace zel::cloud::client
