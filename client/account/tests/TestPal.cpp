/*
 * Plays the engine's part in a metalink download. startMetalinkDownload notes the document and
 * starts a thread, which fetches the URL found in it, sends a fixed series of progress events to
 * the listener and ends with a finished event. Events pass through report, which drops them once
 * the listener is unregistered. m_mutex guards the state shared with that thread, but the public
 * folders and endCode are read there without it, so they must be set before a start.
 */
#include "TestPal.h"

#include <engine/ProgressData.h>
#include <gp/Path.h>

#include <cpprest/http_client.h>

#include <QTest>

#include <algorithm>
#include <fstream>
#include <regex>

namespace facadetest {

TestPal::~TestPal()
{
    // The thread works on this object's members, and destroying a std::thread that is still
    // joinable ends the program.
    if (m_thread.joinable())
        m_thread.join();
}

std::string TestPal::lastMetalink() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastMetalink;
}

bool TestPal::unregistered(ZEL::PA::ClientBase* listener) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only addresses are compared, so the listener may already be destroyed.
    return std::find(m_unregistered.begin(), m_unregistered.end(), listener) != m_unregistered.end();
}

void TestPal::waitForEnd()
{
    // qWaitFor keeps the event loop running, so queued signals still arrive during the wait.
    // Without an accepted start the flag stays false, and the check fails after 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    },
        10000));
}

eError TestPal::getDownloadDir(std::string& folder)
{
    folder = downloadDir;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError TestPal::startMetalinkDownload(ZEL::PA::ClientBase* listener, std::uint32_t& operationId, const std::string& metalink)
{
    // Refused starts count too, and their document is kept as well, because startAnswer is looked
    // at only further down.
    ++m_starts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastMetalink = metalink;
        m_ended = false;
        // A new listener may live where an unregistered one lived.
        m_unregistered.erase(std::remove(m_unregistered.begin(), m_unregistered.end(), listener), m_unregistered.end());
    }
    if (startAnswer != ZEL::PA::ERROR_NO_ERROR)
        return startAnswer;
    operationId = 42;
    // Assigning to a joinable std::thread would end the program, so an earlier download is waited
    // for. m_mutex is free at this point, as that thread needs it to report and to finish.
    if (m_thread.joinable())
        m_thread.join();
    // The document is copied into the lambda because the caller's string may be gone before the
    // thread reads it.
    m_thread = std::thread([this, listener, metalink] { download(listener, metalink); });
    return ZEL::PA::ERROR_NO_ERROR;
}

void TestPal::unregisterOperationListener(ZEL::PA::ClientBase* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unregistered.push_back(listener);
}

void TestPal::report(ZEL::PA::ClientBase* listener, std::uint32_t message, eError error, ZEL::PA::OperationData data)
{
    {
        // The lock is released before the listener is called, so the listener can unregister
        // itself from inside its callback without a deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_unregistered.begin(), m_unregistered.end(), listener) != m_unregistered.end())
            return;
    }
    ZEL::PA::tOperationStatus status;
    status.operationId = 42;
    status.operationType = ZEL::PA::OperationMetalinkDownload;
    status.message = message;
    listener->onOperationEvent(status, error, data);
}

namespace {

ZEL::PA::OperationData progressOf(std::uint64_t done, std::uint64_t total, std::int32_t phase)
{
    auto progress = std::make_shared<tProgressData>();
    progress->done = done;
    progress->total = total;
    progress->counter3 = 1;
    progress->phase = phase;
    return ZEL::PA::OperationData(0, std::string(), std::make_unique<ZEL::PA::tData<tProgressData>>(progress));
}

} // namespace

void TestPal::download(ZEL::PA::ClientBase* listener, std::string metalink)
{
    std::smatch url, name;
    std::regex_search(metalink, url, std::regex("<url[^>]*>([^<]+)</url>"));
    std::regex_search(metalink, name, std::regex("<file name=\"([^\"]+)\""));
    std::vector<unsigned char> body;
    // An exception leaving the thread would end the program. After a failed fetch the body stays
    // empty and the same series of events follows with a total of 0.
    try {
        web::http::client::http_client client(utility::conversions::to_string_t(url[1].str()));
        body = client.request(web::http::methods::GET).get().extract_vector().get();
    } catch (const std::exception&) {
    }
    const std::uint64_t total = body.size();
    report(listener, ZEL::PA::MessageProgress, ZEL::PA::ERROR_NO_ERROR, progressOf(0, 0, 1));
    // For 1000 bytes this reports 250, 250, 500 and 1000; the repeat lets a test see what a
    // listener does with an unchanged value.
    for (std::uint64_t done : {total / 4, total / 4, total / 2, total})
        report(listener, ZEL::PA::MessageProgress, ZEL::PA::ERROR_NO_ERROR, progressOf(done, total, 2));
    report(listener, ZEL::PA::MessageProgress, ZEL::PA::ERROR_NO_ERROR, progressOf(1, 3, 3));
    if (endCode == ZEL::PA::ERROR_NO_ERROR) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the finished event names it.
        std::ofstream(hostDownloadDir + "/" + name[1].str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        auto completed = std::make_shared<ZEL::PA::tDownloadCompletedData>();
        // The reported path uses the platform folder and a backslash, although the bytes went to
        // hostDownloadDir.
        completed->path = ZEL::GP::Path(downloadDir + "\\" + name[1].str());
        report(listener, ZEL::PA::MessageFinished, ZEL::PA::ERROR_NO_ERROR,
            ZEL::PA::OperationData(0, std::string(),
                std::make_unique<ZEL::PA::tData<ZEL::PA::tDownloadCompletedData>>(completed)));
    } else {
        report(listener, ZEL::PA::MessageFinished, endCode, ZEL::PA::OperationData());
    }
    // Set after the last report has returned, so waitForEnd also means that the listener has
    // handled the finished event.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
}

} // namespace facadetest
