#pragma once
// Terranel's palette page (dialog resource 31200): what the tool does, the
// button that opens the Terranel dialog, the recently opened DXF files and the
// last mesh made. Main thread only.
#include "host/dg/Button.hpp"
#include "host/dg/ListBox.hpp"
#include "host/dg/UserItem.hpp"
#include "shell/kit/Page.hpp"

#include <string>
#include <vector>

namespace TRN {

// One row of the recent list, taken from the settings at the last rebuild.
struct RecentRow {
    std::string path;     // full path, UTF-8
    std::string name;     // its file name
    std::string dateText; // when it was opened, or "missing"
    bool missing = false; // not a regular file at the rebuild
};

class TRNPage final : public UiKit::Page,
                      public DG::ButtonItemObserver,
                      public DG::ListBoxObserver,
                      public DG::UserItemObserver {
public:
    TRNPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem);
    ~TRNPage() override;

    void OnAppearanceChanged() override;
    // Rebuilds the recent list and redraws the last result.
    void Refresh() override;
    void OnShown() override { Refresh(); }

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

    // The rows again from the settings, every file tested again.
    void RefreshRecentList();
    // Opens the dialog on list row `row` (from 1), or takes the row off the
    // list when its file is gone.
    void OpenRecentRow(std::int16_t row);
    const std::vector<RecentRow>& Rows() const { return rows_; }

private:
    // The list's three fields, the date's as wide as `dateWidth` needs.
    void SetRecentColumns(double dateWidth);
    void DrawRecentTitle(NewDisplay::NativeContext& context) const;
    void DrawResultTitle(NewDisplay::NativeContext& context) const;
    void DrawResult(NewDisplay::NativeContext& context) const;

    DG::LeftText about_;
    DG::Button generate_;
    DG::UserItem recentTitle_;
    DG::ListBox recent_;
    DG::UserItem recentEmpty_;
    DG::UserItem resultTitle_;
    DG::UserItem result_;
    std::vector<RecentRow> rows_;
};

// The page made last and not yet destroyed; null when there is none.
TRNPage* CurrentPage();

} // namespace TRN
