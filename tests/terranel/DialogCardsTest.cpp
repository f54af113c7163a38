// The dialog's drawn cards against the drawing recorder: fills, outlines, the
// icon frame and icon, where each text line sits, in which font and colour,
// and how long texts are shortened.
#include "terranel/DialogCards.hpp"

#include "hostsim/dg/DGHost.hpp"
#include "shell/kit/Painters.hpp"
#include "tests/shell/DrawRecorder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using TestSupport::DrawRecorder;
using U = GS::UniString;

// One character but three bytes in UTF-8, so size() is 3, which is what the path check below cuts
// off.
const std::string kEllipsis = "\xE2\x80\xA6";

// The text of a recorded "text '…' x,y size [bold]" call.
std::string TextOf(const std::string& call)
{
    // The first and the last quote are the borders, so a quote inside the text stays part of it.
    // In "text 'Layers' 10,18 12 bold" they are at 5 and 12, and 12 - 5 - 1 = 6 characters remain.
    const std::size_t open = call.find('\'');
    const std::size_t close = call.rfind('\'');
    return call.substr(open + 1, close - open - 1);
}

// "x,y size [bold]" of a recorded text call.
std::string PlaceOf(const std::string& call)
{
    // Skips the closing quote and the one space after it.
    return call.substr(call.rfind('\'') + 2);
}

// Used to work out the baseline of a line centred in a bar as (Cap + height) / 2. With a cap
// height of 8 in a bar of 28 that is 18, which leaves 10 above the capitals and 10 below the
// baseline.
double Cap(bool bold, double size)
{
    return TE::FontFamily(bold).GetCapISize(size);
}

// A card is drawn into the context, which passes its calls to the recorder, and the tests then
// read those calls back as text. Calls pile up over a test, so one that draws several cards clears
// recorder.calls in between.
class DialogCardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DGHost::Reset();
        DGHost::Services services;
        // The lambda holds this while the host's services are global, so it must not be called
        // once the fixture is gone; TearDown resets the host before that. It returns an empty
        // image and not null, so the cards go on to draw an icon that the recorder can note.
        services.findIcon = [this](GSResModule, std::int16_t id, bool) {
            iconsAsked.push_back(id);
            return std::make_shared<const NewDisplay::VectorImage>();
        };
        DGHost::SetServices(std::move(services));
    }
    void TearDown() override { DGHost::Reset(); }

    // The bare texts in the order they were drawn, which need not be the order on the card: a
    // section card draws its detail before its title.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& call : recorder.Starting("text"))
            texts.push_back(TextOf(call));
        return texts;
    }

    // Must stay above context, which keeps to this recorder and is built right after it.
    DrawRecorder recorder;
    NewDisplay::NativeContext context{recorder};
    TRN::PreviewTheme light{false};
    TRN::PreviewTheme dark{true};
    std::vector<std::int16_t> iconsAsked;
};

TEST_F(DialogCardsTest, SectionCardTitleLeftAndDetailRightOnOneBaseline)
{
    TRN::DrawSectionCard(context, 300, 28, light, U::FromUtf8("Layers"), U::FromUtf8("3 of 5 layers"));
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 0,0 0,28 #DEDEDE #DEDEDE"));
    const std::vector<std::string> texts = recorder.Starting("text");
    ASSERT_THAT(texts, SizeIs(2));
    // The bold font's cap height sets the baseline of both texts, also that of the plain detail.
    const std::string baseline = DrawRecorder::Num((Cap(true, 12) + 28) / 2);
    const double detailWidth = UiKit::TextWidth("3 of 5 layers", UiKit::PageFont(false, false));
    // The detail ends 10 before the right edge, the same margin the title has on the left, so its
    // x depends on the measured width.
    EXPECT_EQ(texts[0], "text '3 of 5 layers' " + DrawRecorder::Num(300 - 10 - detailWidth) + "," + baseline + " 12");
    EXPECT_EQ(texts[1], "text 'Layers' 10," + baseline + " 12 bold");
    // each text in its own colour, set just before it
    const auto detailAt = std::find(recorder.calls.begin(), recorder.calls.end(), texts[0]);
    const auto titleAt = std::find(recorder.calls.begin(), recorder.calls.end(), texts[1]);
    EXPECT_EQ(*(detailAt - 1), "colour #6E6E6E");
    EXPECT_EQ(*(titleAt - 1), "colour #262626");
}

// The texts share 200 - 2 * 10 = 180. The detail may take 65 % of that, 117, and the title gets
// the rest less a gap of 12.
TEST_F(DialogCardsTest, SectionCardShortensTheDetailFirstAndTheTitleToWhatIsLeft)
{
    const std::string detail = "12,345 of 67,890 layers · 1,234,567 points · 89 hidden by the Z filters";
    const std::string title = "Import Options of a rather long section title";
    TRN::DrawSectionCard(context, 200, 28, dark, U::FromUtf8(title), U::FromUtf8(detail));
    const std::vector<std::string> texts = Texts();
    ASSERT_THAT(texts, SizeIs(2));
    const TE::Font plain = UiKit::PageFont(false, false);
    const TE::Font bold = UiKit::PageFont(true, false);
    EXPECT_EQ(texts[0], UiKit::EllipsizeText(detail, plain, 180 * 0.65));
    // Measured after shortening, because the title's share follows the width really used and not
    // the limit: a detail 115 wide leaves 180 - 115 - 12 = 53.
    const double w = UiKit::TextWidth(texts[0], plain);
    EXPECT_LE(w, 180 * 0.65);
    EXPECT_EQ(texts[1], UiKit::EllipsizeText(title, bold, 180 - w - 12));
    // Makes sure that the title really was too long; otherwise the check above would say nothing
    // about shortening.
    EXPECT_NE(texts[1], title);

    // without a detail the title may use the whole bar
    recorder.calls.clear();
    // An empty detail isn't drawn at all, so the title is the single text and neither the 65 % nor
    // the gap is taken off.
    TRN::DrawSectionCard(context, 200, 28, dark, U::FromUtf8(title), U());
    EXPECT_THAT(Texts(), ElementsAre(UiKit::EllipsizeText(title, bold, 180)));
}

TEST_F(DialogCardsTest, FilledFileCardIsWhiteOnGreyWithTheLoadedIcon)
{
    TRN::FileCardInfo info{true, U::FromUtf8("site.dxf"), U::FromUtf8("4 layers · 120 points"),
                           U::FromUtf8("/home/surveys/2026"), true};
    TRN::DrawFileCard(context, 320, 61, light, info);
    // c = (61 − 40) / 2 in whole pixels = 10
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 0,0 0,61 #767676 #767676"));
    // The dashed outline belongs to the empty card, so a filled one sets no dash at all.
    EXPECT_THAT(recorder.Starting("dash"), IsEmpty());
    EXPECT_THAT(recorder.Starting("width"), ElementsAre("width 1.5"));
    // The first start is the card's outline, the second the icon's frame. The frame lies half of
    // the 1.5 stroke inside the icon's box at 12,10: y is 10 + 0.75, and x is 12 + 0.75 + 8, with
    // the same 8 as in the outline's start.
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 8,0", "move 20.75,10.75"));
    // Each alone would also pass on an empty list, so the icon must have been asked for at least
    // once. How often is left open.
    EXPECT_THAT(iconsAsked, AllOf(Not(IsEmpty()), Each(TRN::kFileCardIconLoaded)));
    // A box of 40 x 40, from 10 to 50 in a card 61 high. The texts below start at 64, which is 12
    // to the right of it.
    EXPECT_THAT(recorder.Starting("image"), ElementsAre("image 12,10 52,50"));
    EXPECT_THAT(recorder.Starting("text"),
                ElementsAre("text 'site.dxf' 64,21.5 14 bold", "text '4 layers · 120 points' 64,37.5 12",
                            "text '/home/surveys/2026' 64,51.5 11"));
    EXPECT_THAT(recorder.Starting("colour"),
                ElementsAre("colour #FFFFFF", "colour #FFFFFF", "colour #FFFFFF", "colour #FFFFFF"));
}

TEST_F(DialogCardsTest, EmptyFileCardIsDashedAndItsPathIsShortenedAtTheStart)
{
    // Long enough to overflow the narrow card, so that the path has to be shortened.
    const std::string folder = "/home/surveyor/projects/2026/north-quarry/topography/received";
    TRN::FileCardInfo info{false, U::FromUtf8("site.dxf"),
                           U::FromUtf8("Couldn\xE2\x80\x99t open this file. Click here to choose another one."),
                           U::FromUtf8(folder), true};
    TRN::DrawFileCard(context, 240, 60, dark, info);
    // The outline runs half a pixel inside the card of 240 x 60, from 0.5 to 59.5.
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 0.5,0.5 0.5,59.5 #353535 #353535"));
    // The second call carries no lengths: it ends the pattern, so that strokes drawn later aren't
    // dashed.
    EXPECT_THAT(recorder.Starting("dash"), ElementsAre("dash 3 2", "dash"));
    // The last four colours go with the four texts: the name stands out in its own, while both
    // detail lines and the path share one.
    EXPECT_THAT(recorder.Starting("colour"), ElementsAre("colour #5C5C5C", "colour #A0A0A0", "colour #E6E6E6",
                                                         "colour #A0A0A0", "colour #A0A0A0", "colour #A0A0A0"));
    EXPECT_THAT(iconsAsked, AllOf(Not(IsEmpty()), Each(TRN::kFileCardIconEmpty)));
    const std::vector<std::string> texts = Texts();
    ASSERT_THAT(texts, SizeIs(4));
    EXPECT_EQ(texts[0], "site.dxf");
    // the detail takes two lines; what still does not fit ends the second
    EXPECT_FALSE(texts[1].ends_with(kEllipsis)) << texts[1];
    EXPECT_TRUE(texts[2].ends_with(kEllipsis)) << texts[2];
    EXPECT_TRUE(texts[3].starts_with(kEllipsis)) << texts[3];
    // What follows the ellipsis must be the untouched end of the path, since the last folders tell
    // the user more than the first ones.
    EXPECT_TRUE(folder.ends_with(texts[3].substr(kEllipsis.size()))) << texts[3];
    // The text column is the card less 78, that is 64 on the left for the icon and 14 on the
    // right: 240 - 78 = 162.
    EXPECT_LE(UiKit::TextWidth(texts[3], TE::Font(11, TE::kPlain)), 240 - 78);

    // a footnote that is not a path keeps its start
    recorder.calls.clear();
    // All else in the card stays the same, so the changed end of the shortening comes from this
    // flag alone.
    info.footnoteIsPath = false;
    TRN::DrawFileCard(context, 240, 60, dark, info);
    EXPECT_TRUE(Texts()[3].starts_with("/home/")) << Texts()[3];
}

// The counts of a large survey are longer than the card of the dialog
// (452 wide): they take two lines, broken between two counts, each whole, and
// the lines move up half a line so that the folder stays inside the card.
TEST_F(DialogCardsTest, ALongCountsLineTakesTwoLinesBrokenBetweenCounts)
{
    const std::string counts = "5 layers \xC2\xB7 313 points \xC2\xB7 4 polylines \xC2\xB7 4 lines \xC2\xB7 9 symbols "
                               "\xC2\xB7 457 vertices \xC2\xB7 12,345 entities";
    TRN::FileCardInfo info{true, U::FromUtf8("dialog_site.dxf"), U::FromUtf8(counts), U::FromUtf8("Surveys"), true};
    TRN::DrawFileCard(context, 452, 64, light, info);
    const std::vector<std::string> texts = Texts();
    ASSERT_THAT(texts, SizeIs(4));
    // Putting the separator back between the two lines must give the whole text: nothing is lost
    // or shortened, and the break falls exactly at a separator, which is then not drawn.
    EXPECT_EQ(texts[1] + " \xC2\xB7 " + texts[2], counts);
    EXPECT_FALSE(texts[1].ends_with("\xC2\xB7")) << texts[1];
    // The same column as in the narrow card: 452 - 78 = 374.
    EXPECT_LE(UiKit::TextWidth(texts[1], TE::Font(12, TE::kPlain)), 452 - 78);
    const std::vector<std::string> calls = recorder.Starting("text");
    ASSERT_THAT(calls, SizeIs(4));
    // The baselines are 16, 13 and 14 apart, and the last one, 62, is still inside the card's
    // height of 64.
    EXPECT_EQ(PlaceOf(calls[0]), "64,19 14 bold");
    EXPECT_EQ(PlaceOf(calls[1]), "64,35 12");
    EXPECT_EQ(PlaceOf(calls[2]), "64,48 12");
    EXPECT_EQ(PlaceOf(calls[3]), "64,62 11");
}

// Info and Done share the neutral grey, so the fill sets apart just warnings and errors; Info and
// Done differ by their icon.
TEST_F(DialogCardsTest, MessageCardFillFollowsTheKind)
{
    struct Case {
        TRN::MessageKind kind;
        const char* fill;
    };
    const Case cases[] = {{TRN::MessageKind::Info, "#E2E2E2"},
                          {TRN::MessageKind::Done, "#E2E2E2"},
                          {TRN::MessageKind::Warning, "#FCEBD7"},
                          {TRN::MessageKind::Error, "#FBE1DE"}};
    for (const Case& c : cases) {
        // The check below reads the first call, which must be the box of this card and not that of
        // the card before.
        recorder.calls.clear();
        TRN::DrawMessageCard(context, 400, 44, light, c.kind, U::FromUtf8("Ready."));
        EXPECT_EQ(recorder.calls.front(), std::string("polygon 0,0 0,44 ") + c.fill + " " + c.fill);
        // One line sits centred by its cap height. It starts at 40, to the right of the status
        // icon.
        EXPECT_THAT(recorder.Starting("text"),
                    ElementsAre("text 'Ready.' 40," + DrawRecorder::Num((Cap(false, 12) + 44) / 2) + " 12"));
    }
}

TEST_F(DialogCardsTest, MessageCardWrapsIntoTwoLinesAndDrawsNothingForAnEmptyText)
{
    // An empty text leaves out the text alone; the box and its icon are still drawn.
    TRN::DrawMessageCard(context, 300, 44, light, TRN::MessageKind::Info, U());
    EXPECT_THAT(recorder.Starting("text"), IsEmpty());
    EXPECT_THAT(recorder.Starting("polygon"), SizeIs(2)); // the box and the Info icon's dot

    recorder.calls.clear();
    const std::string text = "Ready: 1,234 points from 3 layers, with 2 ridge lines. Leave out layers that "
                             "aren\xE2\x80\x99t at ground level, such as roofs or floor levels.";
    TRN::DrawMessageCard(context, 300, 44, light, TRN::MessageKind::Done, U::FromUtf8(text));
    const std::vector<std::string> texts = recorder.Starting("text");
    ASSERT_THAT(texts, SizeIs(2));
    // Two lines stand 15 apart, at 20 and 35, in place of the single centred baseline.
    EXPECT_EQ(PlaceOf(texts[0]), "40,20 12");
    EXPECT_EQ(PlaceOf(texts[1]), "40,35 12");
    EXPECT_TRUE(TextOf(texts[0]).starts_with("Ready: 1,234"));
    EXPECT_TRUE(TextOf(texts[1]).ends_with(kEllipsis)) << texts[1];
    // The column is the card less 52, 40 on the left and 12 on the right: 300 - 52 = 248. The
    // ellipsis has to fit into it as well.
    EXPECT_LE(UiKit::TextWidth(TextOf(texts[1]), TE::Font(12, TE::kPlain)), 300 - 52);
}

// The expected numbers are offsets from the centre at 21,22. The outer shapes reach 7.25 to the
// side, for example 21 + 7.25 = 28.25 where the Info ring starts.
TEST_F(DialogCardsTest, StatusIconsAreDrawnAroundTheirCentre)
{
    TRN::DrawStatusIcon(context, 21, 22, TRN::MessageKind::Info, light);
    EXPECT_EQ(recorder.calls[0], "colour #6E6E6E");
    EXPECT_EQ(recorder.calls[1], "width 1.5");
    EXPECT_EQ(recorder.calls[2], "move 28.25,22");
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 28.25,22", "move 21,21.25", "move 21.95,18.4"));
    // The dot of the "i" has its centre at 21,18.4 and a radius of 0.95: 18.4 - 0.95 = 17.45 and
    // 18.4 + 0.95 = 19.35.
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 21,17.45 21,19.35 #6E6E6E #6E6E6E"));
    // In the order of the three moves above: 24 pieces for the ring, 1 for the stem and 20 for the
    // dot's outline.
    EXPECT_THAT(recorder.Starting("line"), SizeIs(24 + 1 + 20));

    // The checks by position, from the start or the end of the calls, hold just when the list has
    // a single icon in it.
    recorder.calls.clear();
    TRN::DrawStatusIcon(context, 21, 22, TRN::MessageKind::Done, dark);
    EXPECT_THAT(recorder.Starting("colour"), ElementsAre("colour #4CC38A"));
    EXPECT_THAT(recorder.Starting("width"), ElementsAre("width 1.5", "width 1.75"));
    // The tick comes last, on top of the ring, and reaches 3.25 to either side of the centre:
    // 17.75 and 24.25.
    EXPECT_THAT(std::vector<std::string>(recorder.calls.end() - 3, recorder.calls.end()),
                ElementsAre("move 17.75,22.25", "line 20,24.5", "line 24.25,19.75"));

    recorder.calls.clear();
    TRN::DrawStatusIcon(context, 21, 22, TRN::MessageKind::Warning, light);
    // The triangle goes back to its top at 21,15.25 to close. Then the thicker stroke draws the
    // mark's stem from 20 to 24, and the dot checked below fills 25 to 27.
    EXPECT_THAT(std::vector<std::string>(recorder.calls.begin(), recorder.calls.begin() + 9),
                ElementsAre("colour #D2691E", "width 1.5", "move 21,15.25", "line 28.25,28", "line 13.75,28",
                            "line 21,15.25", "width 1.75", "move 21,20", "line 21,24"));
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 21,25 21,27 #D2691E #D2691E"));

    recorder.calls.clear();
    TRN::DrawStatusIcon(context, 21, 22, TRN::MessageKind::Error, dark);
    // Unlike the other icons this one is a filled disc, from 22 - 7.25 = 14.75 to 22 + 7.25 =
    // 29.25.
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 21,14.75 21,29.25 #FF6B57 #FF6B57"));
    // The cross must come after the disc, or the disc would cover it. Its strokes reach 2.5 from
    // the centre in both directions.
    EXPECT_THAT(std::vector<std::string>(recorder.calls.end() - 6, recorder.calls.end()),
                ElementsAre("colour #FFFFFF", "width 1.75", "move 18.5,19.5", "line 23.5,24.5", "move 23.5,19.5",
                            "line 18.5,24.5"));
}

} // namespace
