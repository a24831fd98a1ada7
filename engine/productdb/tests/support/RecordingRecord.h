/*
 * Gives tests a product record that reads itself from short XML or JSON fragments and remembers
 * what it logged and notified on the way. Entries pile up over the life of a record, so a test
 * that reads twice sees both sets.
 */
#pragma once

#include "productdb/records/ProductInfo.h"

#include "support/Documents.h"

#include <string>
#include <utility>
#include <vector>

namespace productdb_test {

struct Line {
    std::string text;
    unsigned level;
    friend bool operator==(const Line& a, const Line& b) { return a.text == b.text && a.level == b.level; }
};

struct Notice {
    std::string text;
    int severity;
    friend bool operator==(const Notice& a, const Notice& b) { return a.text == b.text && a.severity == b.severity; }
};

// A record that keeps its log lines and its notifications for the test to look at.
class RecordingRecord : public ZEL::PX3::ProductInfo {
public:
    RecordingRecord()
    {
        // The callback holds this record's address, so a copied record could go on reporting into
        // the original's list.
        setNotificationCallback([this](const std::string& text, int severity) { notices.push_back({text, severity}); });
    }
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }

    bool logged(const std::string& text, unsigned level) const
    {
        for (const Line& line : lines)
            if (line.text == text && line.level == level)
                return true;
        return false;
    }
    bool notified(const std::string& text, int severity) const
    {
        for (const Notice& notice : notices)
            if (notice.text == text && notice.severity == severity)
                return true;
        return false;
    }

    // Reads "<Product>" + body + "</Product>" (or the whole text when it starts with "<Product").
    bool readXmlText(const std::string& text)
    {
        Xml xml;
        // A fragment such as <Name>A</Name> gets a root with an empty hash attribute; text
        // starting with <Product is used unchanged. The holder is local, so the tree lasts only
        // for the readXml call.
        const std::string document = text.rfind("<Product", 0) == 0 ? text : "<Product hash=''>" + text + "</Product>";
        return readXml(xml.parse(document));
    }
    // Reads {"Item":"Product","Timestamp":...,<members>}.
    bool readJsonText(const std::string& members)
    {
        // The members follow a comma, so pass at least one, such as "Name":"A".
        auto object = parseJson(R"({"Item":"Product","Timestamp":"2026-01-02 03:04:05",)" + members + "}");
        return object && readJson(*object);
    }

    // Mutable because log is const and still has to add lines.
    mutable std::vector<Line> lines;
    std::vector<Notice> notices;
};

} // namespace productdb_test
