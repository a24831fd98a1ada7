#pragma once

#include <string>

namespace ZEL::PX3 {

// What the parts of a record report while it is read: a log line (level 0: none) and a
// notification to the record's sink (severity 0: none), both about the record of that Name.
class RecordReporter {
public:
    virtual ~RecordReporter() = default;
    virtual void report(const std::string& text, unsigned level, int severity) const = 0;
    virtual const std::string& recordName() const = 0;
};

} // namespace ZEL::PX3
