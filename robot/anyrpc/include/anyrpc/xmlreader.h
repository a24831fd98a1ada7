#pragma once

#include "anyrpc/handler.h"
#include "anyrpc/stream.h"

#include <cstdint>
#include <string>

namespace anyrpc {

class Reader {
public:
    virtual ~Reader() = default;
    virtual void parse(Handler& handler) = 0;
    virtual bool isWhiteSpace(char c) const
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
};

// Reads an XML-RPC methodCall and sends its parameters, as one array, to a handler. In situ, the
// strings, keys and base64 data are decoded inside the stream's buffer and handed over as
// references into it. Failures are recorded, never thrown.
class XmlReader : public Reader {
public:
    // Nesting of arrays and structs deeper than this fails the parse: the grammar recurses.
    static constexpr int maximumNesting = 256;

    explicit XmlReader(Stream& stream);

    void parse(Handler& handler) override;
    std::string parseRequest(Handler& handler);

    int getErrorCode() const { return errorCode_; }
    const std::string& getErrorMessage() const { return errorMessage_; }
    std::int64_t getErrorOffset() const { return errorOffset_; }
    bool hasParseError() const { return errorCode_ != 0; }

private:
    struct Text {
        const char* data = nullptr;
        std::size_t length = 0;
        bool whiteSpaceOnly = true;
    };

    int nextTag(bool allowText = false);
    void readText(bool temporary);
    bool readReference(std::string* collected);
    void emitCodePoint(std::uint32_t code, std::string* collected);
    void putText(const char* bytes, std::size_t length, std::string* collected);
    void parseParams();
    void parseValue();
    void parseValueOrEmpty(int tag, int required);
    void parseArray();
    void parseStruct();
    void parseNumber(int openTag);
    void parseBase64();
    void expectTag(int found, int required);
    void skipWhiteSpace();
    void record(const AnyRpcException& failure);

    Stream& stream_;
    Handler* handler_ = nullptr;
    bool inSitu_;
    bool copy_;
    bool tagPending_ = false;
    int depth_ = 0;
    Text text_;
    std::string temp_;

    int errorCode_ = 0;
    std::string errorMessage_;
    std::int64_t errorOffset_ = 0;
};

} // namespace anyrpc
