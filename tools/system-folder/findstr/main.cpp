// findstr.exe of the stand-in system folder: only `findstr /i /c:<text>` (the
// switches in either order, /i optional): prints the lines of its input that
// hold the text, without regard to case, and exits 0 when one did, 1 when
// none did. Anything else is refused with exit 2.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <strings.h>

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    bool ignoreCase = false;
    std::string text;
    bool haveText = false;
    for (int k = 1; k < argc; ++k) {
        if (strcasecmp(argv[k], "/i") == 0) {
            ignoreCase = true;
        } else if (strncasecmp(argv[k], "/c:", 3) == 0 && !haveText) {
            text = argv[k] + 3;
            haveText = true;
        } else {
            std::fprintf(stderr, "findstr.exe: only /i /c:<text> is known, not %s\n", argv[k]);
            return 2;
        }
    }
    if (!haveText || text.empty()) {
        std::fputs("findstr.exe: /c:<text> is missing\n", stderr);
        return 2;
    }
    const std::string wanted = ignoreCase ? Lower(text) : text;
    bool found = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        if ((ignoreCase ? Lower(line) : line).find(wanted) != std::string::npos) {
            std::cout << line << '\n';
            found = true;
        }
    }
    return found ? 0 : 1;
}
