#pragma once

#include <QObject>

namespace zel::cloud::client {

// The preferences view.
class PreferencesViewModel : public QObject {
    Q_OBJECT
public:
    enum ListViewStyle { Card = 0, List = 1 };
    Q_ENUM(ListViewStyle)
};

} // namespace zel::cloud::client
