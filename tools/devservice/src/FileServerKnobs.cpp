#include "devservice/DevService.h"
#include "devservice/FileServer.h"

#include <filesystem>
#include <stdexcept>

namespace zel::devservice {

// After the served files are in place, so that the corrupted one has its size.
void DevService::applyFileServerKnobs()
{
    m_files->setRateLimit(m_options.filesRateLimit);
    m_files->logRequestsTo(m_options.filesRequestLog);
    if (m_options.corruptedFile.empty())
        return;
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::path(m_filesFolder) / m_options.corruptedFile, error);
    if (error || size == 0)
        throw std::runtime_error("the file to corrupt is not served: " + m_options.corruptedFile);
    m_files->corruptByteAt(size / 2, m_options.corruptedFile);
}

} // namespace zel::devservice
