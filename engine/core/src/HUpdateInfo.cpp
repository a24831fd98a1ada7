/*
 * Answers questions about one update by passing them on to the communicator that knows it. A
 * HUpdateInfo shares one HUpdateInfoImpl, whose constructor binds a callback per field to the
 * matching communicator call. The getters first ask usable(), so a missing implementation, a null
 * ID or a communicator that is gone ends in ERROR_INVALID_HNDL before a pointer is followed.
 */
#include "engine/HUpdateInfoImpl.h"

#include "engine/StaticCommunicator.h"

#include <productdb/updates/UpdateInfo2.h>

namespace ZEL::PA {

using zel::commons::DownloadID;

namespace detail {

// The owner's serial is kept beside its pointer, because usable() hands both to
// StaticCommunicator::exists(). A null owner gives serial 0 and a handle that is never usable.
HUpdateInfoImpl::HUpdateInfoImpl(StaticCommunicator* owner, const DownloadID& downloadId)
    : communicator(owner)
    , id(downloadId)
    , m_serial(owner ? owner->serial() : 0)
{
    // These callbacks capture this and follow communicator unchecked, so the object must stay
    // where it was built, and usable() has to come before each run.
    title.call = [this](std::string& out) { return communicator->updateGetTitle(id, out); };
    version.call = [this](zel::commons::VersionNumber& out) { return communicator->updateGetVersion(id, out); };
    date.call = [this](std::string& out) { return communicator->updateGetDate(id, out); };
    info.call = [this](std::string& out) { return communicator->updateGetInfo(id, out); };
    files.call = [this](std::vector<std::string>& out) { return communicator->updateGetFiles(id, out); };
    upid.call = [this](zel::commons::UPID& out) { return communicator->updateGetUPID(id, out); };
}

bool HUpdateInfoImpl::usable() const
{
    // A handle kept past its communicator would otherwise call into freed memory.
    return communicator != nullptr && !id.isNull() && StaticCommunicator::exists(communicator, m_serial);
}

} // namespace detail

HUpdateInfo HUpdateInfo::make(StaticCommunicator* communicator, const DownloadID& id)
{
    return HUpdateInfo(std::make_shared<detail::HUpdateInfoImpl>(communicator, id));
}

// The first argument names the member of HUpdateInfoImpl, the second the getter's parameter: in
// getTitle() the member title is run and fills the parameter title.
#define ZEL_HUPDATE_RUN(room, out)    \
    if (!m_impl || !m_impl->usable()) \
        return ERROR_INVALID_HNDL;    \
    return m_impl->room.run(out)

eError HUpdateInfo::getId(DownloadID& id) const
{
    if (!m_impl || !m_impl->usable())
        return ERROR_INVALID_HNDL;
    id = m_impl->id;
    return ERROR_NO_ERROR;
}

eError HUpdateInfo::getTitle(std::string& title) const { ZEL_HUPDATE_RUN(title, title); }
eError HUpdateInfo::getDate(std::string& date) const { ZEL_HUPDATE_RUN(date, date); }
eError HUpdateInfo::getInfo(std::string& info) const { ZEL_HUPDATE_RUN(info, info); }
eError HUpdateInfo::getFiles(std::vector<std::string>& files) const { ZEL_HUPDATE_RUN(files, files); }
eError HUpdateInfo::getUPID(zel::commons::UPID& upid) const { ZEL_HUPDATE_RUN(upid, upid); }
eError HUpdateInfo::getVersion(zel::commons::VersionNumber& version) const { ZEL_HUPDATE_RUN(version, version); }

#undef ZEL_HUPDATE_RUN

eError HUpdateInfo::getFileSetInfos(std::vector<DownloadFileSetInfo>& fileSets) const
{
    if (!m_impl || !m_impl->usable())
        return ERROR_INVALID_HNDL;
    // This list has no callback member; the communicator is asked directly.
    return m_impl->communicator->updateGetFileSetInfos(m_impl->id, fileSets);
}

} // namespace ZEL::PA
