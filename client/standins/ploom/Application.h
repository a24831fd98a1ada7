#pragma once

namespace ploom {

// The client of the maker's local toolkit daemon.
class Application {
public:
    Application() {}
};

} // namespace ploom
