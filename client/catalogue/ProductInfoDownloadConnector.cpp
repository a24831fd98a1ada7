/*
 * Wires three objects together at construction and takes no further part: the connections belong
 * to their senders and receivers, not to this object.
 */
#include "ProductInfoDownloadConnector.h"

#include "InstalledProductsScan.h"
#include "ProductInfoDownload.h"
#include "SelfUpdateCheck.h"

namespace zel::cloud::client {

ProductInfoDownloadConnector::ProductInfoDownloadConnector(
    ProductInfoDownload& download, SelfUpdateCheck& selfUpdateCheck, InstalledProductsScan& scan)
{
    connect(&selfUpdateCheck, &SelfUpdateCheck::upToDate, &download, &ProductInfoDownload::start);
    connect(&selfUpdateCheck, &SelfUpdateCheck::failed, &download, &ProductInfoDownload::start);
    InstalledProductsScan* target = &scan;
    // With the scan as context, the lambda runs in the scan's thread; the outcomes Unchanged and
    // Failed start nothing.
    connect(&download, &ProductInfoDownload::downloadFinished, &scan, [target](ProductInfoDownload::DownloadStatus status) {
        if (status == ProductInfoDownload::NewFile)
            target->refresh();
    });
}

} // namespace zel::cloud::client
