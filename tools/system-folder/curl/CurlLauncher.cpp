// curl.exe of the stand-in system folder: the arguments arrive split by the
// Windows rules and go on to Debian's curl unchanged. Windows' curl trusts the
// system's certificate store; here that store is the file TALVERO_CA_FILE
// names, when it is set, so the same trust applies to the add-on's HTTPS
// client and to curl.
#include "tools/system-folder/ExecProgram.hpp"

#include <cstdlib>

int main(int argc, char** argv)
{
    std::vector<std::string> args{"curl"};
    if (const char* ca = std::getenv("TALVERO_CA_FILE"); ca != nullptr && *ca != '\0') {
        args.emplace_back("--cacert");
        args.emplace_back(ca);
    }
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return ExecProgram("/usr/bin/curl", std::move(args));
}
