/*
 * Offers one QObject whose slots and properties exercise the conversions between remote values and
 * Qt types. Some slots differ only in return type or overload, so a test can tell a converted
 * result from a lost one. Properties start at known values, and the slots that build script arrays
 * or objects need the engine passed to the constructor.
 */
#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QUrl>
#include <QVariant>

namespace zel::robot::testing {

// An object of the "backend" map with every kind of slot and property the bridge converts.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER m_text)
    Q_PROPERTY(int number MEMBER m_number)
    Q_PROPERTY(uint count MEMBER m_count)
    Q_PROPERTY(double ratio MEMBER m_ratio)
    Q_PROPERTY(QUrl link MEMBER m_link)
    Q_PROPERTY(bool enabled MEMBER m_enabled)
    Q_PROPERTY(Mode mode MEMBER m_mode)
    Q_PROPERTY(QString readOnly READ readOnly CONSTANT)
    Q_PROPERTY(int __internal READ internal CONSTANT)
public:
    enum Mode {
        Card = 0,
        List = 1
    };
    Q_ENUM(Mode)

    explicit Probe(QJSEngine* engine = nullptr)
        : m_engine(engine) { m_text = "backend"; }
    QString readOnly() const { return QStringLiteral("fixed"); }
    int internal() const { return 1; }
    double ratio() const { return m_ratio; }
    bool enabled() const { return m_enabled; }

public slots:
    int sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) { return a + b + c + d + e + f + g + h + i + j; }
    // Same body as dropped(), but tests expect this QVariant return to reach the caller and the
    // plain QString not to.
    QVariant echo(QString text) { return text; }
    QString dropped(QString text) { return text; }
    // The two overloads return the name of their parameter type, which shows the one that was
    // chosen.
    QVariant pick(int) { return QStringLiteral("int"); }
    QVariant pick(QString) { return QStringLiteral("string"); }
    bool negate(bool value) { return !value; }
    double half(double value) { return value / 2; }
    QUrl url() { return QUrl(QStringLiteral("http://example.com/")); }
    QVariant variant(QVariant value) { return value; }
    QJSValue jsArray() { return m_engine->newArray(2); }
    QJSValue jsNumber() { return QJSValue(2.5); }
    QJSValue jsString() { return QJSValue(QStringLiteral("js")); }
    // Parented to the probe, so the created object dies with it.
    QJSValue jsObject() { return m_engine->newQObject(new QObject(this)); }
    QVariant openUrl(QUrl url) { return url.toString(); }

private:
    QJSEngine* m_engine;
    QString m_text;
    int m_number = 3;
    // Above 2147483647, the largest signed 32-bit value, so a signed conversion would show.
    uint m_count = 4000000000u;
    double m_ratio = 1.5;
    QUrl m_link{QStringLiteral("http://example.com/")};
    bool m_enabled = false;
    Mode m_mode = List;
};

} // namespace zel::robot::testing
