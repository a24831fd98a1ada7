#pragma once

#include <QMetaType>
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QString>
#include <QVector>

namespace zel::cloud::client {

// One installed product with its folders. A folder's state is 0 (valid) or 2 (broken: set but
// missing, or a content folder the engine does not accept).
struct InstalledProduct {
    enum FolderState {
        Valid = 0,
        Broken = 2
    };

    commons::UPID upid;
    commons::VersionNumber version;
    QString name;
    QString contentDir;
    QString installDir;
    QString installDirVst;
    QString installDirVst64;
    qint32 contentDirState = Valid;
    qint32 installDirState = Valid;
    qint32 installDirVstState = Valid;
    qint32 installDirVst64State = Valid;

    bool anyFolderBroken() const
    {
        return contentDirState == Broken || installDirState == Broken || installDirVstState == Broken
            || installDirVst64State == Broken;
    }
};

// The installed products, as one list value.
class InstalledProductsList : public QVector<InstalledProduct> {
public:
    using QVector<InstalledProduct>::QVector;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::InstalledProductsList)
