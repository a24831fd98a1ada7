/*
 * Connects sign-in and product-info events to the resource fetch; afterwards the connections live
 * without this object.
 */
#include "ProductResourcesRetrievalConnector.h"

#include "LogInModel.h"
#include "ProductInfoDownload.h"
#include "ProductResourcesRetrieval.h"

namespace zel::cloud::client {

ProductResourcesRetrievalConnector::ProductResourcesRetrievalConnector(
    ProductResourcesRetrieval& resources, LogInModel& logIn, ProductInfoDownload& productInfo)
{
    ProductResourcesRetrieval* target = &resources;
    LogInModel* model = &logIn;
    connect(&logIn, &LogInModel::authenticationStateChanged, &resources, [target](LogInModel::AuthenticationState state) {
        if (state == LogInModel::authenticated)
            target->start();
    });
    // A file that arrives while signed out starts nothing, since the later sign-in fetches anyway.
    // The lambda reads the log-in model at that moment, so the model must outlive this connection.
    connect(&productInfo, &ProductInfoDownload::downloadFinished, &resources,
        [target, model](ProductInfoDownload::DownloadStatus status) {
            if (status == ProductInfoDownload::NewFile && model->authenticationState() == LogInModel::authenticated)
                target->start();
        });
}

} // namespace zel::cloud::client
