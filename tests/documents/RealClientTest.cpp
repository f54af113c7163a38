// Documents made by Generate and refreshed by Re-sync, opened by an outside
// office suite: converted to flat ODF by LibreOffice headless, the values
// stand in the body, the header and the footer. Skipped when soffice is not
// installed.
#include "StandInFolders.hpp"

#include "brevane/WordPackage.hpp"

#include <gtest/gtest.h>

namespace {

using namespace DocTest;

class RealClientTest : public StandInFolders {};

// The text of markup: every tag dropped (bookmarks cut a paragraph's text).
std::string TextOf(const std::string& markup)
{
    std::string text;
    bool inTag = false;
    for (char c : markup) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return text;
}

// The text of the document converted to flat ODF; empty when the conversion failed.
std::string AsFlatOdf(const fs::path& document, const fs::path& work)
{
    const fs::path profile = work / "profile";
    const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                                " --headless --convert-to fodt --outdir " + Quote(work.string()) + " " +
                                Quote(document.string()) + " >/dev/null 2>&1";
    if (Shell(command) != 0)
        return {};
    std::string text;
    BRV::ReadWholeFile((work / (document.stem().string() + ".fodt")).string(), text);
    return TextOf(text);
}

TEST_F(RealClientTest, GeneratedAndRefreshedValuesShowInBodyHeaderAndFooter)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "soffice is not installed (Debian: libreoffice-writer-nogui)";
    const fs::path templ = dir / "Letter.dotx";
    ASSERT_TRUE(WriteZip(templ, TemplateEntries({"Dear {{Client}},", "Project {{Project Number}}."}, "Head {{Client}}",
                                                "Foot {{Project Number}}")));
    const fs::path document = dir / "North - Letter.docx";
    {
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(templ.string(), BRV::PackageMode::Template)) << package.error;
        ASSERT_TRUE(package
                        .Save({{"Client", "Nordbau AG"}, {"Project Number", "N-17"}},
                              {"North", "N-17", "Letter.dotx", "v"}, document.string())
                        .ok);
    }
    const std::string generated = AsFlatOdf(document, dir / "generated");
    ASSERT_FALSE(generated.empty()) << "soffice could not convert the document";
    EXPECT_NE(generated.find("Dear Nordbau AG,"), std::string::npos);
    EXPECT_NE(generated.find("Head Nordbau AG"), std::string::npos);
    EXPECT_NE(generated.find("Foot N-17"), std::string::npos);
    {
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(document.string(), BRV::PackageMode::Document)) << package.error;
        const BRV::SaveResult save = package.Save({{"Client", "Nordbau & Söhne"}, {"Project Number", "N-17"}},
                                                  {"North", "N-17", "", "v"}, document.string());
        ASSERT_TRUE(save.ok) << save.error;
    }
    const std::string refreshed = AsFlatOdf(document, dir / "refreshed");
    ASSERT_FALSE(refreshed.empty());
    EXPECT_NE(refreshed.find("Dear Nordbau &amp; Söhne,"), std::string::npos);
    EXPECT_NE(refreshed.find("Head Nordbau &amp; Söhne"), std::string::npos);
    EXPECT_EQ(refreshed.find("Nordbau AG"), std::string::npos);
}

} // namespace
