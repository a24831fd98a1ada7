// A second process for the working-folder tests: takes the client's working folder, prints its
// path and whether the lock is held, and keeps it until a line arrives on standard input.
#include "TemporaryWorkingDirectory.h"

#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    zel::cloud::client::TemporaryWorkingDirectory directory(QStringLiteral(".velmora.tmp"));
    std::printf("%s\n", directory.path().toLocal8Bit().constData());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
