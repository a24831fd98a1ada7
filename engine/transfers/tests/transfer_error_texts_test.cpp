/*
 * Checks the transfer error codes against a table of literal numbers and texts, so that
 * renumbering a constant or rewording a message fails here.
 */
#include "transfers/ConnectionBase.h"

#include <gtest/gtest.h>

using ZEL::PX3::ConnectionBase;

// The codes reach the engine's callers as numbers: each name keeps its number and its text.
TEST(TransferErrors, EachNamedCodeKeepsItsNumberAndText)
{
    // Each row pairs the constant with its number written out, because comparing the constant with
    // itself would hide a renumbering. The last two rows have no constant: 100 and 118 lie just
    // outside the named run from 101 to 117 and must give the fallback text.
    const struct {
        std::int32_t code;
        std::int32_t number;
        const char* text;
    } cases[] = {
        {ConnectionBase::NoTransferError, 0, "No error"},
        {ConnectionBase::HostNotResolved, 101, "Could not resolve the host"},
        {ConnectionBase::ConnectFailed, 102, "Could not connect to the server"},
        {ConnectionBase::SecureConnectionFailed, 103, "The secure connection could not be established"},
        {ConnectionBase::ConnectionLost, 104, "The connection was lost"},
        {ConnectionBase::TimedOut, 105, "The server did not answer in time"},
        {ConnectionBase::ServerError, 106, "The server answered with an error"},
        {ConnectionBase::TooManyRedirects, 107, "Too many redirects"},
        {ConnectionBase::InsecureRedirect, 108, "A redirect to an insecure address was refused"},
        {ConnectionBase::ProxyRefused, 109, "The proxy refused the connection"},
        {ConnectionBase::AuthenticationFailed, 110, "Authentication failed"},
        {ConnectionBase::WrongSize, 111, "The file has the wrong size"},
        {ConnectionBase::NotInitialised, 112, "The download manager is not initialised"},
        {ConnectionBase::InvalidJob, 113, "Invalid file list or job"},
        {ConnectionBase::ChecksumMismatch, 114, "The file does not match its checksum"},
        {ConnectionBase::DiskFull, 115, "Not enough disk space"},
        {ConnectionBase::FolderUnusable, 116, "The download folder cannot be used"},
        {ConnectionBase::WriteFailed, 117, "The file could not be written"},
        {100, 100, "Unknown transfer error"},
        {118, 118, "Unknown transfer error"},
    };
    // The text is looked up by the literal number, so a renumbered constant fails only the first
    // check and the second still tests the text. EXPECT lets the remaining rows run after a
    // failure, and the streamed text or number tells which row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, c.number) << c.text;
        EXPECT_EQ(ConnectionBase::errorText(c.number), c.text) << c.number;
    }
}
