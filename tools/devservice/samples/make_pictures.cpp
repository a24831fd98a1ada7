// Draws the pictures of the development service's sample products, so that the client's rows,
// cards and detail panel show real artwork from the service:
//   make_pictures FOLDER [FONT...]
// FOLDER/static/icons/<product>.png     the product's icon, 2:1 like the list, card and panel slots
// FOLDER/static/banners/<product>.jpg   the logo strip of the detail panel on the product's colour
// FONT: TrueType files of one family (its faces) for the lettering; without them the system's
// default face is used.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdint>
#include <iostream>

namespace {

struct Product {
    const char* file;
    const char* name;
    // The darker colour is the panel's header colour in the catalogue: the banner sits on it.
    QColor dark;
    QColor light;
    bool grains;
};

// The largest size up to `pixels` at which the text fits `width`: the views crop the pictures to
// their slots, so the name keeps clear of the edges.
QFont lettering(const QString& family, int pixels, QFont::Weight weight, const QString& text, double width)
{
    QFont font(family);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

// Light dots scattered the same way on every build: a sample's bytes only change with its code.
void drawGrains(QPainter& painter, const QRectF& area, const QColor& colour)
{
    std::uint32_t state = 2166136261u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        QColor dot = colour;
        dot.setAlphaF(0.25 + 0.45 * next());
        painter.setBrush(dot);
        const double radius = 1.5 + 3.5 * next();
        painter.drawEllipse(QPointF(area.left() + next() * area.width(), area.top() + next() * area.height()), radius,
            radius);
    }
}

void drawWaves(QPainter& painter, const QRectF& area, const QColor& colour)
{
    for (int line = 0; line < 5; ++line) {
        QColor stroke = colour;
        stroke.setAlphaF(0.2 + 0.12 * line);
        painter.setPen(QPen(stroke, 3.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        QPainterPath wave;
        const double base = area.top() + area.height() * (0.3 + 0.15 * line);
        wave.moveTo(area.left(), base);
        for (double x = area.left(); x <= area.right(); x += 4.0)
            wave.lineTo(x, base + 6.0 * std::sin((x - area.left()) / 22.0 + line));
        painter.drawPath(wave);
    }
}

void drawMotif(QPainter& painter, const Product& product, const QRectF& area)
{
    if (product.grains)
        drawGrains(painter, area, QColor(255, 236, 200));
    else
        drawWaves(painter, area, QColor(200, 240, 255));
}

// White lettering with a dark halo, readable on every part of the picture.
void drawName(QPainter& painter, const QRectF& area, const QString& name, const QFont& font, Qt::Alignment alignment)
{
    painter.setFont(font);
    QColor halo(0, 0, 0, 150);
    painter.setPen(halo);
    for (const QPointF offset : {QPointF(2, 2), QPointF(-1, 1), QPointF(1, -1)})
        painter.drawText(area.translated(offset), alignment, name);
    painter.setPen(Qt::white);
    painter.drawText(area, alignment, name);
}

QImage icon(const Product& product, const QString& family)
{
    QImage image(256, 128, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, image.width(), image.height());
    fill.setColorAt(0, product.dark);
    fill.setColorAt(1, product.light);
    painter.fillRect(image.rect(), fill);
    drawMotif(painter, product, image.rect());
    const QString name = QString::fromUtf8(product.name);
    drawName(painter, image.rect(), name, lettering(family, 44, QFont::Bold, name, image.width() * 0.78),
        Qt::AlignCenter);
    return image;
}

QImage banner(const Product& product, const QString& family)
{
    QImage image(642, 100, QImage::Format_RGB32);
    image.fill(product.dark);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawMotif(painter, product, QRectF(image.width() * 0.6, 0, image.width() * 0.4, image.height()));
    const QString name = QString::fromUtf8(product.name).toUpper();
    drawName(painter, QRectF(24, 0, image.width() - 48, image.height()), name,
        lettering(family, 52, QFont::Light, name, image.width() * 0.7), Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: make_pictures FOLDER [FONT...]\n";
        return 2;
    }
    // Drawn off screen: the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QString family = QGuiApplication::font().family();
    for (int i = 2; i < argc; ++i) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            std::cerr << "make_pictures: cannot load the font " << argv[i] << "\n";
        else if (i == 2)
            family = families.first();
    }

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("static/icons")) || !folder.mkpath(QStringLiteral("static/banners"))) {
        std::cerr << "make_pictures: cannot make the folders below " << argv[1] << "\n";
        return 1;
    }
    const Product products[] = {
        {"grainfield", "Grainfield", QColor(0x5a, 0x2e, 0x0c), QColor(0xd0, 0x7c, 0x1e), true},
        {"lowtide", "Lowtide Player", QColor(0x0b, 0x2d, 0x4a), QColor(0x1f, 0x8a, 0x9c), false},
    };
    for (const Product& product : products) {
        const QString name = QString::fromLatin1(product.file);
        const QString iconFile = folder.filePath(QStringLiteral("static/icons/") + name + QStringLiteral(".png"));
        const QString bannerFile = folder.filePath(QStringLiteral("static/banners/") + name + QStringLiteral(".jpg"));
        if (!icon(product, family).save(iconFile, "PNG") || !banner(product, family).save(bannerFile, "JPEG", 90)) {
            std::cerr << "make_pictures: cannot write the pictures of " << product.file << "\n";
            return 1;
        }
    }
    return 0;
}
