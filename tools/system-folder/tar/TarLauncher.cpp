// tar.exe of the stand-in system folder: the arguments arrive split by the
// Windows rules and go on to bsdtar (the tar Windows ships) unchanged, so its
// own refusals (entries with "..", absolute names) hold as they do there.
#include "tools/system-folder/ExecProgram.hpp"

int main(int argc, char** argv)
{
    std::vector<std::string> args{"bsdtar"};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return ExecProgram("/usr/bin/bsdtar", std::move(args));
}
