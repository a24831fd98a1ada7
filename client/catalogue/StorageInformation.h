#pragma once


namespace zel::cloud::client {

// Free and total space of the volume that holds a folder.
class StorageInformation {
public:
    virtual ~StorageInformation() = default;
};

} // namespace zel::cloud::client
