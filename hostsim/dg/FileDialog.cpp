/*
 * Lets a scripted answer stand in for the user of a file or folder dialog. Invoke describes the
 * dialog in a record, asks the registered answer service, turns the reply into locations and files
 * the record in the shared registry. Filters, title and start folder must be set before Invoke,
 * since they are read only there.
 */
#include "host/dg/FileDialog.hpp"

#include "hostsim/dg/Registry.hpp"

namespace DG {

std::int16_t FileDialog::AddFilter(const GS::UniString& description, const GS::UniString& patterns)
{
    // The returned number is the filter's 1-based place: the first filter added gives 1.
    filters_.push_back(Filter{description, patterns});
    return static_cast<std::int16_t>(filters_.size());
}

namespace {

// The paths of an answer for several files: "a | b | c".
std::vector<std::string> SplitPaths(const std::string& answer)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= answer.size()) {
        // Clamping to the length ends the loop after the last part; npos + 1 would wrap to 0 and
        // start over.
        const std::size_t bar = std::min(answer.find('|', start), answer.size());
        std::string part = answer.substr(start, bar - start);
        const std::size_t first = part.find_first_not_of(' ');
        const std::size_t last = part.find_last_not_of(' ');
        // Parts that are empty or only spaces are dropped, so "a | | b" gives two paths.
        if (first != std::string::npos)
            paths.push_back(part.substr(first, last - first + 1));
        start = bar + 1;
    }
    return paths;
}

} // namespace

// The scripted user answers a file dialog with a path ("file" answers; a
// dialog for several files takes "a | b"), a folder browser with a "folder"
// answer; "cancel" cancels.
bool FileDialog::Invoke()
{
    DGHost::FileDialogRecord record;
    record.title = title_.ToUtf8();
    record.multiple = multiple_;
    record.folder = type_ == Type::OpenFolder;
    for (const Filter& filter : filters_)
        record.filters.push_back(filter.description.ToUtf8() + " (" + filter.patterns.ToUtf8() + ")");
    if (GS::UniString start; !folder_.IsEmpty() && folder_.ToPath(&start) == 0)
        record.startFolder = start.ToUtf8();
    const std::string what = (record.folder ? "folder dialog \"" : "file dialog \"") + record.title + "\"";
    const auto& take = DGHost::Reg().services.takeAnswer;
    const std::optional<std::string> answer = take ? take(record.folder ? "folder" : "file") : std::nullopt;
    // Earlier results are cleared first, so a cancelled run cannot leave the previous selection
    // behind.
    selected_ = IO::Location();
    selectedAll_.clear();
    if (!answer) {
        if (DGHost::Reg().services.unanswered)
            DGHost::Reg().services.unanswered(what + " had no answer; cancelled");
    } else if (*answer != "cancel" && !answer->empty()) {
        const std::vector<std::string> paths = multiple_ ? SplitPaths(*answer) : std::vector<std::string>{*answer};
        for (const std::string& path : paths)
            selectedAll_.push_back(IO::Location(GS::UniString::FromUtf8(path)));
        if (!selectedAll_.empty())
            selected_ = selectedAll_.front();
        record.answer = *answer;
    }
    const bool chosen = !selectedAll_.empty();
    DGHost::Note(what + " -> " + (chosen ? record.answer : std::string("cancelled")));
    // The record is moved away here, so the note above has to read its answer first.
    DGHost::Reg().fileDialogs.push_back(std::move(record));
    return chosen;
}

} // namespace DG
