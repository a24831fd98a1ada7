#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The batch relocation of broken content libraries as the views see it
// ("backend.productBatchRelocation"). Until the relocation model answers, nothing is relocatable.
class ProductBatchRelocationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(unsigned numberOfRelocatableProducts READ numberOfRelocatableProducts WRITE setNumberOfRelocatableProducts
                   NOTIFY numberOfRelocatableProductsChanged)
    Q_PROPERTY(unsigned numberOfSuccessfulRelocations READ numberOfSuccessfulRelocations
                   WRITE setNumberOfSuccessfulRelocations NOTIFY numberOfSuccessfulRelocationsChanged)
    Q_PROPERTY(unsigned numberOfFailedRelocations READ numberOfFailedRelocations WRITE setNumberOfFailedRelocations
                   NOTIFY numberOfFailedRelocationsChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum State { Idle = 0, InProgress = 1, Success = 2, PartialSuccess = 3, Failure = 4 };
    Q_ENUM(State)

    explicit ProductBatchRelocationViewModel(QObject* parent = nullptr) : QObject(parent) {}

    QString error() const { return m_error; }
    unsigned numberOfRelocatableProducts() const { return m_relocatable; }
    unsigned numberOfSuccessfulRelocations() const { return m_successes; }
    unsigned numberOfFailedRelocations() const { return m_failures; }
    State state() const { return m_state; }

public slots:
    void setError(const QString& error)
    {
        if (m_error != error)
            emit errorChanged(m_error = error);
    }
    void setNumberOfRelocatableProducts(unsigned count)
    {
        if (m_relocatable != count)
            emit numberOfRelocatableProductsChanged(m_relocatable = count);
    }
    void setNumberOfSuccessfulRelocations(unsigned count)
    {
        if (m_successes != count)
            emit numberOfSuccessfulRelocationsChanged(m_successes = count);
    }
    void setNumberOfFailedRelocations(unsigned count)
    {
        if (m_failures != count)
            emit numberOfFailedRelocationsChanged(m_failures = count);
    }
    void setState(zel::cloud::client::ProductBatchRelocationViewModel::State state)
    {
        if (m_state != state)
            emit stateChanged(m_state = state);
    }
    void verifyBatchRelocateContentPath(const QUrl& folder) { emit verifyBatchRelocateContentPathRequested(folder); }
    void batchRelocateProducts(const QUrl& folder) { emit batchRelocateProductRequested(folder); }
    void reset()
    {
        setError({});
        setNumberOfSuccessfulRelocations(0);
        setNumberOfFailedRelocations(0);
        setState(Idle);
    }

signals:
    void errorChanged(const QString& error);
    void numberOfRelocatableProductsChanged(unsigned count);
    void numberOfSuccessfulRelocationsChanged(unsigned count);
    void numberOfFailedRelocationsChanged(unsigned count);
    void stateChanged(zel::cloud::client::ProductBatchRelocationViewModel::State state);
    void verifyBatchRelocateContentPathRequested(const QUrl& folder);
    void batchRelocateProductRequested(const QUrl& folder);

private:
    QString m_error;
    unsigned m_relocatable = 0;
    unsigned m_successes = 0;
    unsigned m_failures = 0;
    State m_state = Idle;
};

} // namespace zel::cloud::client
