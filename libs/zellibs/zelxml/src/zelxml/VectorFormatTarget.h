#pragma once

#include <xercesc/framework/XMLFormatter.hpp>

#include <cstdint>
#include <vector>

namespace zelxml {

// A Xerces format target that appends what it is given to the caller's byte vector.
class VectorFormatTarget : public xercesc::XMLFormatTarget {
public:
    explicit VectorFormatTarget(std::vector<std::uint8_t>& out)
        : m_out(out) {}

    void writeChars(const XMLByte* const toWrite, const XMLSize_t count, xercesc::XMLFormatter* const) override
    {
        m_out.insert(m_out.end(), toWrite, toWrite + count);
    }

private:
    std::vector<std::uint8_t>& m_out;
};

} // namespace zelxml
