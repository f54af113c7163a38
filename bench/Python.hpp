#pragma once
// The python3 a benchmark runs its workbook scripts in: the first one on PATH
// that imports the modules they need. `./run deps` installs those for the
// system's python3, and another python3 earlier on PATH may lack them.
#include <cstdio>
#include <string>

namespace BenchPython {

// The path of that python3, or "python3" when none imports them (a script run
// there then fails with the import's own message). `modules`: for an import
// statement, such as "xlsxwriter, openpyxl".
inline std::string WithModules(const std::string& modules)
{
    const std::string probe = "for p in $(which -a python3 2>/dev/null); do \"$p\" -c 'import " + modules +
                              "' 2>/dev/null && { printf %s \"$p\"; break; }; done";
    std::string found;
    if (std::FILE* pipe = ::popen(probe.c_str(), "r")) {
        char buffer[512];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            found.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return found.empty() || found.find('\'') != std::string::npos ? "python3" : found;
}

} // namespace BenchPython
