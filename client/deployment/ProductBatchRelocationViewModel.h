/*
 * Keeps the texts, counts and state that the batch relocation dialog displays, and passes the
 * dialog's requests on as signals. A folder goes out through the two request slots, and the
 * outcome comes back through the setters. The error and the counts are writable properties, while
 * the state can only be set from C++.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The batch relocation dialog: the base folder's check, the run's state and its counts.
class ProductBatchRelocationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(uint numberOfRelocatableProducts READ numberOfRelocatableProducts WRITE setNumberOfRelocatableProducts
            NOTIFY numberOfRelocatableProductsChanged)
    Q_PROPERTY(uint numberOfFailedRelocations READ numberOfFailedRelocations WRITE setNumberOfFailedRelocations
            NOTIFY numberOfFailedRelocationsChanged)
    Q_PROPERTY(uint numberOfSuccessfulRelocations READ numberOfSuccessfulRelocations
            WRITE setNumberOfSuccessfulRelocations NOTIFY numberOfSuccessfulRelocationsChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum State {
        Idle = 0,
        InProgress = 1,
        Success = 2,
        PartialSuccess = 3,
        Failure = 4
    };
    // Registers the names with the meta-object system, which needs the enum to be declared above.
    Q_ENUM(State)

    explicit ProductBatchRelocationViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString error() const { return m_error; }
    uint numberOfRelocatableProducts() const { return m_relocatable; }
    uint numberOfFailedRelocations() const { return m_failed; }
    uint numberOfSuccessfulRelocations() const { return m_successful; }
    State state() const { return m_state; }

    void setError(const QString& text);
    void setNumberOfRelocatableProducts(uint count);
    void setNumberOfFailedRelocations(uint count);
    void setNumberOfSuccessfulRelocations(uint count);
    void setState(State state);

public slots:
    // Only forwards the folder: the error, the counts and the state stay as they are until a
    // setter or reset() is called.
    void batchRelocateProducts(const QUrl& path) { emit batchRelocateProductRequested(path); }
    void verifyBatchRelocateContentPath(const QUrl& path) { emit verifyBatchRelocateContentPathRequested(path); }
    void reset();

signals:
    void errorChanged(const QString& error);
    void numberOfRelocatableProductsChanged(uint count);
    void numberOfFailedRelocationsChanged(uint count);
    void numberOfSuccessfulRelocationsChanged(uint count);
    // The enum is fully qualified because moc records the parameter type as written, and
    // string-based connections compare that text.
    void stateChanged(zel::cloud::client::ProductBatchRelocationViewModel::State state);
    void batchRelocateProductRequested(const QUrl& path);
    void verifyBatchRelocateContentPathRequested(const QUrl& path);

private:
    QString m_error;
    uint m_relocatable = 0;
    uint m_failed = 0;
    uint m_successful = 0;
    // A new dialog starts Idle, with no error and zero counts.
    State m_state = Idle;
};

} // namespace zel::cloud::client
