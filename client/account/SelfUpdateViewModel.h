#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The self-update view's state. Until the facade's own view model lands it only learns that the
// client is up to date; the texts stay empty.
class SelfUpdateViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool upToDate READ upToDate NOTIFY upToDateChanged)
    Q_PROPERTY(QString title READ empty CONSTANT)
    Q_PROPERTY(QString message READ empty CONSTANT)
    Q_PROPERTY(float progress READ progress CONSTANT)
    Q_PROPERTY(QString error READ empty CONSTANT)
public:
    explicit SelfUpdateViewModel(QObject* parent = nullptr) : QObject(parent) {}

    bool upToDate() const { return m_upToDate; }
    QString empty() const { return {}; }
    float progress() const { return 0.0f; }

    void setUpToDate(bool upToDate)
    {
        if (m_upToDate != upToDate)
            emit upToDateChanged(m_upToDate = upToDate);
    }

public slots:
    void retry() { emit retryRequested(); }

signals:
    void upToDateChanged(bool upToDate);
    void retryRequested();

private:
    bool m_upToDate = false;
};

} // namespace zel::cloud::client
