// tar.exe of the stand-in system folder: the arguments arrive split by the
// Windows rules and go on to bsdtar (the tar Windows ships) unchanged, so its
// own refusals (entries with "..", absolute names) hold as they do there.
//
// For tests, TALVERO_TAR_FAULT=hang makes it unpack as asked and then never
// end, so that a test can end it while the add-on still waits for the unpack
// (the files are there, half or whole, and tar has not said it is done).
#include "tools/system-folder/ExecProgram.hpp"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::vector<std::string> args{"bsdtar"};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const char* fault = std::getenv("TALVERO_TAR_FAULT");
    if (fault == nullptr || std::string(fault) != "hang")
        return ExecProgram("/usr/bin/bsdtar", std::move(args));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(ExecProgram("/usr/bin/bsdtar", std::move(args)));
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0) {}
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
