#pragma once

#include <QQuickImageProvider>

namespace zel::cloud::client {

// The pictures of the client's own resources, seen by QML as "image://bundle/<path under the
// resource root>". They are all PNG files: naming the format spares the search through every
// image-format plugin that a plain file URL costs at the first image. A picture is decoded once,
// at the size asked for, and handed to its texture, which keeps the only copy until it is uploaded.
class BundledImageProvider : public QQuickImageProvider {
public:
    static const QString kName;

    BundledImageProvider();

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace zel::cloud::client
