#pragma once
// The user's preferred user-interface languages, most preferred first, as the
// system names them ("de-DE", "en-US"), in UTF-16 as the system hands them out.
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Empty when the system gives none or the query fails. On POSIX: the entries of
// LANGUAGE (separated by ':'), else the first of LC_ALL, LC_MESSAGES and LANG
// that is set; "de_DE.UTF-8@euro" is named "de-DE"; "C" and "POSIX" name none.
std::vector<std::u16string> PreferredUiLanguages();

// Tests: the list PreferredUiLanguages answers until reset with nullopt.
void SetPreferredUiLanguagesForTesting(std::optional<std::vector<std::u16string>> languages);

} // namespace Platform
