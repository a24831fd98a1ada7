#pragma once

#include "ApplicationLocationCheck.h"

namespace zel::cloud::client {

// Looks once, at construction, whether the volume of the client's program file is writable.
class RealApplicationLocationCheck : public ApplicationLocationCheck {
    Q_OBJECT
public:
    explicit RealApplicationLocationCheck(const QString& programFilePath);
    int status() const override { return m_status; }

private:
    int m_status = 1;
};

} // namespace zel::cloud::client
