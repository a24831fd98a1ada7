#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZEL::GP {

// One digest computed piece by piece. An unknown kind accepts data and finishes empty.
class DigestContext {
public:
    explicit DigestContext(std::int32_t kind);
    ~DigestContext();
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    void update(const void* data, std::size_t size);
    std::vector<std::uint8_t> finish();

private:
    void* m_context = nullptr; // EVP_MD_CTX
};

} // namespace ZEL::GP
