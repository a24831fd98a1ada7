/*
 * Stores one error text for each of a product's four folders and relays the dialog's validation
 * and relocation requests as signals. A validation request carries the product and one path; its
 * answer is not a return value but a text written through the matching setter, which the dialog
 * reads as a property.
 */
#pragma once

#include "commons/UPID.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The relocation dialog of one product: what the user is told about each folder, and the requests.
class ProductRelocationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString contentError READ contentError WRITE setContentError NOTIFY contentErrorChanged)
    Q_PROPERTY(QString installError READ installError WRITE setInstallError NOTIFY installErrorChanged)
    Q_PROPERTY(QString vstError READ vstError WRITE setVstError NOTIFY vstErrorChanged)
    Q_PROPERTY(QString vst64Error READ vst64Error WRITE setVst64Error NOTIFY vst64ErrorChanged)
public:
    explicit ProductRelocationViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString contentError() const { return m_contentError; }
    QString installError() const { return m_installError; }
    QString vstError() const { return m_vstError; }
    QString vst64Error() const { return m_vst64Error; }

    void setContentError(const QString& text);
    void setInstallError(const QString& text);
    void setVstError(const QString& text);
    void setVst64Error(const QString& text);

public slots:
    // The product arrives as text, while relocateProductRequested carries a UPID, so the text has
    // to be converted between the two.
    void relocateProduct(const QString& upid, const QUrl& contentDir, const QUrl& installDir,
        const QUrl& installDirVst, const QUrl& installDirVst64);
    void requestLibraryPathValidation(const QString& upid, const QUrl& path);
    void requestInstallPathValidation(const QString& upid, const QUrl& path);
    void requestVstPathValidation(const QString& upid, const QUrl& path);
    void requestVst64PathValidation(const QString& upid, const QUrl& path);
    void resetErrors();

signals:
    void contentErrorChanged(const QString& text);
    void installErrorChanged(const QString& text);
    void vstErrorChanged(const QString& text);
    void vst64ErrorChanged(const QString& text);
    // The parameters match ProductRelocationModel::relocateProduct in type and order, so the
    // signal can be connected to that slot directly. All four folders are QUrl, so the compiler
    // would not catch a swapped pair.
    void relocateProductRequested(const zel::commons::UPID& upid, const QUrl& contentDir, const QUrl& installDir,
        const QUrl& installDirVst, const QUrl& installDirVst64);
    // The validation signals keep the product as text; a receiver that needs a UPID converts it
    // itself.
    void libraryPathValidationRequested(const QString& upid, const QUrl& path);
    void installPathValidationRequested(const QString& upid, const QUrl& path);
    void vstPathValidationRequested(const QString& upid, const QUrl& path);
    void vst64PathValidationRequested(const QString& upid, const QUrl& path);

private:
    // The four texts start out empty and are stored separately, so one folder's message can stand
    // while another's is cleared.
    QString m_contentError;
    QString m_installError;
    QString m_vstError;
    QString m_vst64Error;
};

} // namespace zel::cloud::client
