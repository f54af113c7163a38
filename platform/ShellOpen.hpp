#pragma once
// Opening a URL or a file with the shell (verb "open"). In this build nothing
// is executed: each request is recorded in an in-process list, and when the
// environment variable TALVERO_SHELL_LOG names a file, the target is appended to
// it as one line.
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

void ShellOpen(const std::u16string& target);
void ShellOpen(std::string_view utf8Target);

// The targets requested so far in this process (UTF-8), oldest first.
std::vector<std::string> ShellOpenRequests();
void ClearShellOpenRequests();

} // namespace Platform
