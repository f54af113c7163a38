#pragma once
// The palette in the stand-in host with Terranel's settings back at their
// defaults (read again from the scratch APPDATA), its page on show and the
// TRN lines of the event log.
#include "tests/shell/PaletteFixture.hpp"

#include "core/ToolTable.hpp"
#include "terranel/TerranelPage.hpp"
#include "terranel/TerranelSettings.hpp"

class TerranelPageFixture : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        TRN::ResetSettingsForTesting();
    }
    void TearDown() override
    {
        TRN::ResetSettingsForTesting();
        PaletteFixture::TearDown();
    }

    // The palette open on the Terranel tab.
    static TRN::TRNPage& ShowPage()
    {
        Open();
        Palette().ShowToolPage(Core::Terranel);
        auto* page = dynamic_cast<TRN::TRNPage*>(Palette().PageAt(1));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    std::vector<std::string> TrnLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.rfind("TRN: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};
