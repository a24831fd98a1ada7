#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ploom {

// Search criteria for the daemon's sound search. The enumerations hold the daemon's own values;
// a value outside them is refused when the request is built.
struct SoundSearchRequest {
    enum class MyLibrary : int {
        off = 0,
        saved = 1,
        downloaded = 2,
        not_downloaded = 3
    };
    enum class Type : int {
        none = 0,
        one_shot = 1,
        loop = 2
    };

    std::string keyword;
    std::string key;
    MyLibrary myLibrary = MyLibrary::off;
    Type type = Type::none;
    std::int32_t bpmMin = 0;
    std::int32_t bpmMax = 0;
    std::int32_t page = 0;
    std::int32_t limit = 0;
    std::vector<std::uint64_t> soundIds;
};

// One search hit; the texts are passed on as the daemon sends them.
struct Sound {
    std::uint64_t id = 0;
    std::string name;
    std::string duration;
    std::string bpm;
    std::string extension;
    std::string signature;
    std::string type;
    std::uint64_t releaseId = 0;
    std::vector<std::string> instrumentChain;
    std::vector<std::string> styles;
};

struct Release {
    std::uint64_t id = 0;
    std::string name;
    std::string publisher;
};

struct SoundSearchResponse {
    std::vector<Sound> sounds; // in reply order
    std::map<std::uint64_t, Release> releases; // by id; a repeated id keeps its last entry
    std::uint32_t totalResults = 0;
};

} // namespace ploom
