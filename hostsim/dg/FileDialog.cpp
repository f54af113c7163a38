#include "host/dg/FileDialog.hpp"

#include "hostsim/dg/Registry.hpp"

namespace DG {

std::int16_t FileDialog::AddFilter(const GS::UniString& description, const GS::UniString& patterns)
{
    filters_.push_back(Filter{description, patterns});
    return static_cast<std::int16_t>(filters_.size());
}

// The scripted user answers with a path, or "cancel".
bool FileDialog::Invoke()
{
    DGHost::FileDialogRecord record;
    record.title = title_.ToUtf8();
    for (const Filter& filter : filters_)
        record.filters.push_back(filter.description.ToUtf8() + " (" + filter.patterns.ToUtf8() + ")");
    const std::string what = "file dialog \"" + record.title + "\"";
    const auto& take = DGHost::Reg().services.takeAnswer;
    const std::optional<std::string> answer = take ? take("file") : std::nullopt;
    selected_ = IO::Location();
    bool chosen = false;
    if (!answer) {
        if (DGHost::Reg().services.unanswered)
            DGHost::Reg().services.unanswered(what + " had no answer; cancelled");
    } else if (*answer != "cancel" && !answer->empty()) {
        selected_ = IO::Location(GS::UniString::FromUtf8(*answer));
        record.answer = *answer;
        chosen = true;
    }
    DGHost::Note(what + " -> " + (chosen ? record.answer : std::string("cancelled")));
    DGHost::Reg().fileDialogs.push_back(std::move(record));
    return chosen;
}

} // namespace DG
