/*
 * Answers the add-on's alerts without showing a window. The three entry points differ only in the
 * kind they pass to RunAlert, which asks the takeAnswer service for a reply, turns it into a
 * button number counted from 1, and notes the outcome. Each alert is also appended to the
 * registry's alerts with its texts, buttons and answer.
 */
#include "host/dg/Alerts.hpp"

#include "hostsim/dg/Registry.hpp"

#include <vector>

namespace DG {

namespace {

// The scripted user answers with the button's number or its text; with no
// answer the host takes the last button, the one that cancels.
std::int16_t RunAlert(const char* kind, const GS::UniString& largeText, const GS::UniString& smallText,
                      const GS::UniString& button1, const GS::UniString& button2, const GS::UniString& button3)
{
    DGHost::AlertRecord record;
    record.kind = kind;
    record.largeText = largeText.ToUtf8();
    record.smallText = smallText.ToUtf8();
    // Empty texts add no button, and numbers count the ones kept: "Yes", "", "No" makes "No"
    // button 2.
    for (const GS::UniString* button : {&button1, &button2, &button3})
        if (!button->IsEmpty())
            record.buttons.push_back(button->ToUtf8());
    // Guarantees at least one button, so the chosen - 1 index below stays in range.
    if (record.buttons.empty())
        record.buttons.push_back("OK");
    const auto count = static_cast<std::int16_t>(record.buttons.size());
    const std::string what = std::string(kind) + " alert \"" + record.largeText + "\"";
    const auto& take = DGHost::Reg().services.takeAnswer;
    const std::optional<std::string> answer = take ? take("alert") : std::nullopt;
    // 0 means nothing matched yet, as real button numbers start at 1.
    std::int16_t chosen = 0;
    if (answer) {
        // The loop runs on after a match, so the last one wins: with buttons "2" and "OK", the
        // answer "2" gives button 2.
        for (std::int16_t i = 0; i < count; ++i)
            if (*answer == std::to_string(i + 1) || *answer == record.buttons[static_cast<std::size_t>(i)])
                chosen = static_cast<std::int16_t>(i + 1);
        if (chosen == 0)
            DGHost::Note(what + ": the answer \"" + *answer + "\" names no button; the last button is taken");
    } else if (DGHost::Reg().services.unanswered) {
        DGHost::Reg().services.unanswered(what + " had no answer; the last button is taken");
    }
    if (chosen == 0)
        chosen = count;
    record.answer = chosen;
    // Must come before the push_back, which moves the record and its button texts away.
    DGHost::Note(what + " -> " + record.buttons[static_cast<std::size_t>(chosen) - 1]);
    DGHost::Reg().alerts.push_back(std::move(record));
    return chosen;
}

} // namespace

std::int16_t InformationAlert(const GS::UniString& largeText, const GS::UniString& smallText,
                              const GS::UniString& button1, const GS::UniString& button2, const GS::UniString& button3)
{
    return RunAlert("information", largeText, smallText, button1, button2, button3);
}

std::int16_t WarningAlert(const GS::UniString& largeText, const GS::UniString& smallText, const GS::UniString& button1,
                          const GS::UniString& button2, const GS::UniString& button3)
{
    return RunAlert("warning", largeText, smallText, button1, button2, button3);
}

std::int16_t ErrorAlert(const GS::UniString& largeText, const GS::UniString& smallText, const GS::UniString& button1,
                        const GS::UniString& button2, const GS::UniString& button3)
{
    return RunAlert("error", largeText, smallText, button1, button2, button3);
}

} // namespace DG
