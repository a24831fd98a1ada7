/*
 * Reports zero rows, zero deployable rows and an invalid QVariant for every index and role,
 * without any state.
 */
#pragma once

#include "DownloadListModel.h"

namespace zel::cloud::client {

// An empty list.
class DummyDownloadListModel : public DownloadListModel {
public:
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    int deployableCount() const override { return 0; }
};

} // namespace zel::cloud::client
