#pragma once

#include "engine/EngineError.h"

#include <gp/Path.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::UIA {
class Picture;
}

namespace ZEL::PA {

// A broadcast notification's data; the kinds carry subclasses (kind 7: NeedImageNotificationData).
class NotificationData {
public:
    virtual ~NotificationData() = default;
};

// Kind 7: the engine could not load a product image and asks its clients for it. A client that
// fills the picture sets `answered`.
class NeedImageNotificationData : public NotificationData {
public:
    NeedImageNotificationData(ZEL::UIA::Picture* picture, std::string imageName)
        : picture(picture)
        , imageName(std::move(imageName))
    {
    }

    ZEL::UIA::Picture* picture;
    std::string imageName;
    bool answered = false;
};

// A typed payload that copies itself.
class tDataBase {
public:
    virtual ~tDataBase() = default;
    virtual tDataBase* clone() const = 0;
};

template <class T>
class tData : public tDataBase {
public:
    tData() = default;
    explicit tData(std::shared_ptr<T> value)
        : value(std::move(value)) {}

    // A payload without a value copies to nothing.
    tData* clone() const override { return value ? new tData(std::make_shared<T>(*value)) : nullptr; }

    std::shared_ptr<T> value;
};

// What an operation reports with an event: a code, a text and an optional typed payload. A copy
// holds its own copy of the payload.
class OperationData {
public:
    OperationData() = default;
    OperationData(std::int32_t code, std::string text, std::unique_ptr<tDataBase> payload = nullptr)
        : code(code)
        , text(std::move(text))
        , payload(std::move(payload))
    {
    }
    OperationData(const OperationData& other)
        : code(other.code)
        , text(other.text)
        , payload(other.payload ? other.payload->clone() : nullptr)
    {
    }
    OperationData& operator=(const OperationData& other)
    {
        if (this != &other) {
            code = other.code;
            text = other.text;
            payload.reset(other.payload ? other.payload->clone() : nullptr);
        }
        return *this;
    }
    OperationData(OperationData&&) = default;
    OperationData& operator=(OperationData&&) = default;
    virtual ~OperationData() = default;

    // The payload's value when it is a T, else null.
    template <class T>
    const T* get() const
    {
        const auto* typed = dynamic_cast<const tData<T>*>(payload.get());
        return typed ? typed->value.get() : nullptr;
    }

    std::int32_t code = 0;
    std::string text;
    std::unique_ptr<tDataBase> payload;
};

// The data an operation of the newer family sends with a message.
class MessageData {
public:
    virtual ~MessageData() = default;
};

// A failure's codes and texts; the last entry is the newest.
class ErrorStack {
public:
    struct Entry {
        std::int32_t code = 0;
        std::string text;
    };

    ErrorStack(std::int32_t code, std::string text) { push(code, std::move(text)); }
    virtual ~ErrorStack() = default;

    void push(std::int32_t code, std::string text) { entries.push_back(Entry{code, std::move(text)}); }
    const Entry& last() const { return entries.back(); }

    std::vector<Entry> entries;
};

class MsgErrorData : public MessageData {
public:
    explicit MsgErrorData(std::shared_ptr<ErrorStack> stack)
        : stack(std::move(stack)) {}
    std::shared_ptr<ErrorStack> stack; // may be null
};

// A download job's progress: bytes of the job, bytes done, files in the job, files done.
class MsgProgressData : public MessageData {
public:
    MsgProgressData(std::uint64_t total, std::uint64_t done, std::uint64_t files, std::uint64_t filesDone)
        : total(total)
        , done(done)
        , files(files)
        , filesDone(filesDone)
    {
    }
    std::uint64_t total;
    std::uint64_t done;
    std::uint64_t files;
    std::uint64_t filesDone;
};

class MsgDownloadCompletedData : public MessageData {
public:
    explicit MsgDownloadCompletedData(ZEL::GP::Path path)
        : path(std::move(path)) {}
    ZEL::GP::Path path; // the (first) finished file
};

// The payload of a finished download as listeners receive it.
struct tDownloadCompletedData {
    ZEL::GP::Path path;
};

} // namespace ZEL::PA
