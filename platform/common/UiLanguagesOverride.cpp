/*
 * Keeps the UI languages fixed by a test, in one mutex-guarded variable shared by setter and
 * reader.
 */
#include "platform/common/UiLanguagesOverride.hpp"

#include "platform/UiLanguages.hpp"

#include <mutex>
#include <utility>

namespace Platform {
namespace {

std::mutex gMutex;
std::optional<std::vector<std::u16string>> gFixed; // guarded by gMutex

} // namespace

std::optional<std::vector<std::u16string>> Common::FixedUiLanguages()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    // The copy is made under the lock, so a later set can't change it.
    return gFixed;
}

void SetPreferredUiLanguagesForTesting(std::optional<std::vector<std::u16string>> languages)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    gFixed = std::move(languages);
}

} // namespace Platform
