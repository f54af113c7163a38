/*
 * Keeps one tool state and one page pointer for the whole add-on: callers change the state in
 * place through a reference, and a command gets the page that is current when it is asked for.
 */
#include "brevane/ToolState.hpp"

#include "core/EventLog.hpp"

namespace BRV {
namespace {
BRVPage* currentPage = nullptr;
bool startingCommand = false;
} // namespace

BRVToolState& ToolState()
{
    static BRVToolState state;
    return state;
}

ProjectColumnRef ManualColumn(const BRVToolState& state)
{
    return ProjectColumnRef{state.manualColumn, state.manualColumnTitle};
}

void SetManualColumn(BRVToolState& state, const ProjectColumnRef& column, const std::string& key)
{
    state.manualColumn = column.index;
    state.manualColumnTitle = column.title;
    state.manualColumnKey = key;
}

BRVPage* CurrentPage()
{
    return currentPage;
}

void SetCurrentPage(BRVPage* page)
{
    currentPage = page;
}

void ClearCurrentPage(BRVPage* page)
{
    // An older page may clear itself after a newer one was set; the newer one then stays.
    if (currentPage == page) {
        currentPage = nullptr;
    }
}

void RunCommand(std::function<void(BRVPage&)> command)
{
    if (startingCommand) {
        return;
    }
    startingCommand = true;
    BRVPage* page = currentPage;
    startingCommand = false;
    // Calling an empty std::function would throw, so it is passed over like a missing page.
    if (page != nullptr && command) {
        command(*page);
    }
}

void LogBRV(const std::string& text)
{
    Core::LogEvent("BRV: " + text);
}

} // namespace BRV
