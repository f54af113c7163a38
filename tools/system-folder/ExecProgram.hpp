#pragma once
// The stand-in system programs that hand their arguments on to a Debian
// program: replaces this process with `program` run with `args` (its first
// element the name the program sees); returns 2 only when that fails.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

inline int ExecProgram(const char* program, std::vector<std::string> args)
{
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(program, pointers.data());
    std::perror(program);
    return 2;
}
