// The read and dismissed state: messages-state.json byte for byte, its reading,
// merge and pruning, the changes that save it, and the visible list.
#include "messages/MessageState.hpp"

#include "tests/messages/FeedTestSupport.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/FixedWallClock.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Messages;
using TestSupport::ReadAll;
using TestSupport::WriteAll;

// The expected bytes of GoldenState; a change to the written format or to that state needs this
// file changed with it.
const std::filesystem::path kGolden = std::filesystem::path(TALVERO_TEST_DATA) / "messages-state.json";

// The third key holds a quote, a backslash and a line feed, so the golden file covers the escaping
// of keys, and its time covers negative numbers. Offers are hidden and offersAt is set, so both
// differ from the defaults.
MessageState GoldenState()
{
    MessageState state;
    state.read = {{"alpha", 1796886000}, {"beta-2", 1796889600}, {"q\"\\\n", -5}};
    state.dismissed = {{"beta-2", 1796889600}};
    state.showOffers = false;
    state.offersAt = 1796890000;
    return state;
}

// Compares member by member, so a failure names the one that differs. A member added to
// MessageState needs a line here, or these tests will not notice it.
void ExpectSame(const MessageState& a, const MessageState& b)
{
    EXPECT_EQ(a.read, b.read);
    EXPECT_EQ(a.dismissed, b.dismissed);
    EXPECT_EQ(a.showOffers, b.showOffers);
    EXPECT_EQ(a.offersAt, b.offersAt);
}

TEST(MessageStateFileTest, FormatIsByteForByte)
{
    EXPECT_EQ(FormatMessageState(GoldenState()), ReadAll(kGolden));
    EXPECT_EQ(FormatMessageState(MessageState{}),
              "{\n  \"read\": {},\n  \"dismissed\": {},\n  \"showOffers\": true,\n  \"offersAt\": 0\n}\n");
    // The closing brace is indented by two spaces and the entries by four, because the map is
    // written as a member of the outer object. An empty map is written as {} on one line, as shown
    // above.
    EXPECT_EQ(FormatTimeMap({{"x", 1}}), "{\n    \"x\": 1\n  }");
    MessageState back;
    ASSERT_TRUE(ParseMessageState(ReadAll(kGolden), back));
    ExpectSame(back, GoldenState());
}

TEST(MessageStateFileTest, ParseKeepsDefaultsForWrongMembers)
{
    // Starts from a filled state, so the comparison after the loop proves that a refused text
    // changes nothing.
    MessageState state = GoldenState();
    for (const char* bad : {"", "[]", "{\"read\": {}} x", "{\"read\": {\"a\": 1},}"}) {
        EXPECT_FALSE(ParseMessageState(bad, state)) << bad;
    }
    // The explicit length of 3 keeps the NUL in the string; without it the text would be a plain
    // {} and would be accepted.
    EXPECT_FALSE(ParseMessageState(std::string("{}\0", 3), state)) << "a NUL after the root";
    ExpectSame(state, GoldenState());

    // An accepted text replaces the whole state, and a wrong member gets its default, not its
    // former value: showOffers was false and becomes true. Of the read entries, 1.5 and "2" are
    // skipped one by one and the second "a" wins over the first. 18446744073709551615 does not fit
    // a signed 64-bit integer, so offersAt becomes 0.
    ASSERT_TRUE(ParseMessageState("{\"read\": {\"a\": 1, \"b\": 1.5, \"c\": \"2\", \"a\": 3, \"d\": -4},"
                                  " \"dismissed\": [1], \"showOffers\": 0, \"offersAt\": 18446744073709551615,"
                                  " \"other\": 1}",
                                  state));
    EXPECT_EQ(state.read, (TimeMap{{"a", 3}, {"d", -4}}));
    EXPECT_TRUE(state.dismissed.empty());
    EXPECT_TRUE(state.showOffers);
    EXPECT_EQ(state.offersAt, 0);
}

TEST(MessageStateFileTest, MergeKeepsEarliestTimesAndLaterOffersChoice)
{
    // Both sides know b, with 300 here and 200 in the file, and the earlier time is kept. Entries
    // known to one side are carried over, so a merge loses neither.
    MessageState mine;
    mine.read = {{"a", 100}, {"b", 300}};
    mine.dismissed = {{"b", 300}};
    mine.showOffers = true;
    mine.offersAt = 50;
    MessageState file;
    file.read = {{"b", 200}, {"c", 400}};
    file.dismissed = {{"c", 400}};
    file.showOffers = false;
    file.offersAt = 60;
    MessageState merged = MergeMessageState(mine, file);
    EXPECT_EQ(merged.read, (TimeMap{{"a", 100}, {"b", 200}, {"c", 400}}));
    EXPECT_EQ(merged.dismissed, (TimeMap{{"b", 300}, {"c", 400}}));
    EXPECT_FALSE(merged.showOffers);
    EXPECT_EQ(merged.offersAt, 60);
    // With both times at 50 the file's hidden offers no longer win; a choice in the file must be
    // strictly later to replace the one in memory.
    file.offersAt = 50;
    merged = MergeMessageState(mine, file);
    EXPECT_TRUE(merged.showOffers) << "equal times keep mine";
    EXPECT_EQ(merged.offersAt, 50);
}

TEST(MessageStateFileTest, PruneAt366DaysAndFutureTimesCountAsNow)
{
    const std::int64_t now = 1800000000;
    MessageState state;
    // 31622400 seconds are 366 days: an entry of exactly that age stays and one a second older
    // goes. A time ahead of now is brought back to now, or it would outlive the others and, for
    // offersAt, win later merges.
    state.read = {{"kept", now - 31622400}, {"gone", now - 31622401}, {"future", now + 999999}};
    state.dismissed = {{"gone", now - 40000000}, {"new", now}};
    state.offersAt = now + 5;
    PruneMessageState(state, now);
    EXPECT_EQ(state.read, (TimeMap{{"future", now}, {"kept", now - 31622400}}));
    EXPECT_EQ(state.dismissed, (TimeMap{{"new", now}}));
    EXPECT_EQ(state.offersAt, now);
}

// The store on a fixed clock: what it records and prunes is told from kNow.
constexpr std::int64_t kNow = 1796900000;

// Runs the store against a scratch folder and a fixed clock. The current state and the listener
// belong to the process, not to the fixture, so both are set before a test and reset after it.
// changes_ counts the listener's calls, which is how the tests tell a real change from a call that
// did nothing.
class MessageStateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentMessageState(MessageState{});
        SetMessagesListener([this] { ++changes_; });
        // Some tests write the state file themselves before the store has saved anything, so the
        // folder has to exist.
        std::filesystem::create_directories(File().parent_path());
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        SetMessagesListener({});
        SetCurrentMessageState(MessageState{});
    }
    std::filesystem::path File() const { return log_.File().parent_path() / "messages-state.json"; }
    // Reads the file afresh each time, so a check on it covers what was saved and not what is in
    // memory. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
    // value.
    MessageState FileState() const
    {
        MessageState state;
        EXPECT_TRUE(ParseMessageState(ReadAll(File()), state));
        return state;
    }

    TestSupport::ScratchEventLog log_;
    TestSupport::FixedWallClock clock_{kNow};
    int changes_ = 0;
};

TEST_F(MessageStateStoreTest, DismissReadAndOffersSaveAndLog)
{
    // No file has been written yet, and a missing one reads as the defaults.
    ExpectSame(ReadMessageState(), MessageState{});
    DismissMessage("m-1");
    MessageState saved = FileState();
    ASSERT_EQ(saved.dismissed.count("m-1"), 1u);
    EXPECT_EQ(saved.dismissed.at("m-1"), kNow);
    EXPECT_EQ(saved.read.at("m-1"), saved.dismissed.at("m-1")) << "dismissing marks read";
    EXPECT_EQ(ReadAll(File()), FormatMessageState(CurrentMessageState()));
    DismissMessage("m-1");
    EXPECT_EQ(changes_, 1);

    // The clock moves on so that a time recorded again would show as kNow + 60.
    clock_.Set(kNow + 60);
    DismissMessage("m-1");
    EXPECT_EQ(FileState().dismissed.at("m-1"), kNow) << "a second dismissal keeps the first time";
    MarkMessageRead({"m-1"});
    EXPECT_EQ(changes_, 1) << "nothing new, nothing saved";
    EXPECT_EQ(FileState().read.at("m-1"), kNow);
    // The repeated a and the already read m-1 add nothing: there is one change for the whole call,
    // and the log line names just a and b.
    MarkMessageRead({"a", "b", "a", "m-1"});
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(FileState().read, (TimeMap{{"a", kNow + 60}, {"b", kNow + 60}, {"m-1", kNow}}));
    clock_.Set(kNow + 120);
    MarkMessageRead({"a", "b"});
    EXPECT_EQ(FileState().read.at("a"), kNow + 60) << "read again keeps the first time";

    // Offers are shown already, so setting the same value is no change.
    SetShowOffers(true);
    EXPECT_EQ(changes_, 2);
    SetShowOffers(false);
    EXPECT_FALSE(ShowOffers());
    EXPECT_FALSE(FileState().showOffers);
    EXPECT_EQ(FileState().offersAt, kNow + 120);
    SetShowOffers(true);
    // Two changes before, one for hiding and one for showing again.
    EXPECT_EQ(changes_, 4);
    // The calls that changed nothing left no line: the repeated dismissals, the repeated reads and
    // the first SetShowOffers.
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Messages: dismissed m-1", "Messages: read a, b",
                                                      "Messages: offers hidden", "Messages: offers shown"}));
}

TEST_F(MessageStateStoreTest, TwoArchicadsMergeThroughTheFile)
{
    const std::int64_t now = kNow;
    // Another Archicad wrote the file: an earlier read of x, a dismissal of y,
    // and a later offers choice; one entry past 366 days; one time in the future.
    MessageState other;
    // "old" is 100 seconds past the 366 days, and "soon" is a day ahead of the clock.
    other.read = {{"x", now - 100}, {"old", now - 31622500}, {"soon", now + 86400}};
    other.dismissed = {{"y", now - 50}};
    other.showOffers = false;
    other.offersAt = now + 1000;
    WriteAll(File(), FormatMessageState(other));

    MessageState read = ReadMessageState();
    EXPECT_EQ(read.read.at("soon"), now) << "a future time counts as now";
    EXPECT_EQ(read.offersAt, now) << "so does a future offers choice";

    MessageState mine;
    // This read of x is later than the one in the file, so the merge must take the file's time.
    // With offersAt at 0 the file's choice of hidden offers wins as well.
    mine.read = {{"x", now - 10}};
    mine.offersAt = 0;
    SetCurrentMessageState(mine);
    // Marking z is what triggers the save. The file is merged in first: a plain write of the
    // memory would lose y and the other Archicad's choice.
    MarkMessageRead({"z"});
    const MessageState saved = FileState();
    EXPECT_EQ(saved.read.at("x"), now - 100);
    EXPECT_EQ(saved.read.count("z"), 1u);
    EXPECT_EQ(saved.read.count("old"), 0u) << "pruned at the save";
    EXPECT_EQ(saved.dismissed.at("y"), now - 50);
    EXPECT_FALSE(saved.showOffers);
    // The merged and pruned result also becomes the state in memory, so memory and file agree
    // after a save.
    ExpectSame(CurrentMessageState(), saved);

    // Reload merges without writing.
    other.dismissed = {{"w", now - 5}};
    WriteAll(File(), FormatMessageState(other));
    ReloadMessageState();
    EXPECT_EQ(CurrentMessageState().dismissed.count("w"), 1u);
    // y is no longer in the file and comes from memory, while w comes from the file. The next line
    // shows that y was not written back.
    EXPECT_EQ(CurrentMessageState().dismissed.count("y"), 1u);
    EXPECT_EQ(FileState().dismissed.count("y"), 0u);
}

TEST_F(MessageStateStoreTest, UnreadableFileGivesDefaults)
{
    // Cut off in the middle of the object, as a file that was not written to its end would be.
    WriteAll(File(), "{\"read\": ");
    ExpectSame(ReadMessageState(), MessageState{});
}

// Messages for the audience and the visible list.
FeedMessage Message(const std::string& id, std::int64_t from, bool important = false)
{
    // The window is 1000 seconds long from the given start. The text is Romanian only and has an
    // empty button, and the members not set here keep their defaults.
    FeedMessage m;
    m.id = id;
    m.from = from;
    m.until = from + 1000;
    m.important = important;
    m.fromDate = "d" + id;
    m.texts["ro"] = {"ro " + id, "corp", ""};
    return m;
}

TEST(AudienceTest, EachConditionAndItsEdges)
{
    AudienceContext context;
    FeedMessage m = Message("a", 0);
    EXPECT_TRUE(MatchesAudience(m, context));
    struct Case {
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(FeedMessage&);
        bool shown;
    };
    const Case cases[] = {
        {[](FeedMessage& x) {
             x.archicad = {29, 30};
         },
         true},
        {[](FeedMessage& x) { x.archicad = {29}; }, false},
        {[](FeedMessage& x) { x.os = {"macOS"}; }, false},
        {[](FeedMessage& x) {
             x.os = {"macOS", "Windows"};
         },
         true},
        {[](FeedMessage& x) { x.versionMin = "1.2.0.0"; }, true},
        {[](FeedMessage& x) { x.versionMin = "1.2.0.1"; }, false},
        {[](FeedMessage& x) { x.versionBelow = "1.2.0.0"; }, false},
        {[](FeedMessage& x) { x.versionBelow = "1.10.0.0"; }, true},
        {[](FeedMessage& x) {
             x.languages = {"hu", "en"};
         },
         false},
        {[](FeedMessage& x) { x.languages = {"ro"}; }, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        FeedMessage changed = m;
        cases[i].change(changed);
        EXPECT_EQ(MatchesAudience(changed, context), cases[i].shown) << i;
    }
}

TEST(VisibleListTest, WindowDismissalOffersOrderAndLimit)
{
    AudienceContext context;
    context.now = 10000;
    MessageState state;
    // At 10000 seven of these ten qualify; "later" has not begun, "dismissed" is dismissed and
    // "other-ac" is for another Archicad. The indexes used below follow this order, so a message
    // inserted here shifts them.
    std::vector<FeedMessage> feed = {
        Message("normal-new", 9500),    Message("imp-b", 9000, true), Message("imp-a", 9000, true),
        Message("imp-old", 8000, true), // an older from, still important
        Message("ends-now", 9000),      Message("later", 10001),      Message("offer", 9800),
        Message("dismissed", 9900),     Message("other-ac", 9900),    Message("sixth", 9100),
    };
    // With the usual 1000 seconds this one would have ended at 9000, before the test's clock.
    feed[3].until = 20000;
    feed[4].until = 10000;
    feed[6].type = MessageType::Offer;
    feed[8].archicad = {29};
    state.dismissed = {{"dismissed", 1}};
    state.read = {{"imp-a", 1}};

    auto ids = [](const std::vector<MessageView>& views) {
        std::vector<std::string> out;
        for (const auto& v : views)
            out.push_back(v.id);
        return out;
    };
    std::vector<MessageView> views = SelectVisibleMessages(feed, context, state);
    // Important messages come first, then the newer from, and equal times go by id: imp-a stands
    // before imp-b although the feed lists it after. The list stops at five, which leaves out
    // sixth and ends-now.
    EXPECT_EQ(ids(views), (std::vector<std::string>{"imp-a", "imp-b", "imp-old", "offer", "normal-new"}));
    EXPECT_EQ(CountUnread(views), 4u) << "the sixth and seventh candidates are not counted";
    EXPECT_FALSE(views[0].unread);
    EXPECT_TRUE(views[1].unread);

    // Offers are filtered before the limit is applied, so the place of "offer" goes to "sixth".
    state.showOffers = false;
    views = SelectVisibleMessages(feed, context, state);
    EXPECT_EQ(ids(views), (std::vector<std::string>{"imp-a", "imp-b", "imp-old", "normal-new", "sixth"}));
    state.showOffers = true;

    context.now = 10001;
    state.dismissed["imp-a"] = 1;
    state.dismissed["imp-b"] = 1;
    state.dismissed["imp-old"] = 1;
    views = SelectVisibleMessages(feed, context, state);
    EXPECT_EQ(ids(views), (std::vector<std::string>{"later", "offer", "normal-new", "sixth"}))
        << "a window ending a second ago is gone; one starting now is shown";
    // Both ends of a window belong to it: at 10000 "ends-now" is still shown, and "later", which
    // starts at 10001, is not.
    context.now = 10000;
    views = SelectVisibleMessages(feed, context, state);
    EXPECT_EQ(ids(views), (std::vector<std::string>{"offer", "normal-new", "sixth", "ends-now"}));
}

TEST(VisibleListTest, ViewsTakeTheLanguageOrRomanian)
{
    AudienceContext context;
    context.now = 100;
    context.language = "hu";
    FeedMessage a = Message("a", 50);
    // This message has English but no Hungarian, so the view must fall back to Romanian and not to
    // another language that happens to be there.
    a.texts["en"] = {"en a", "", ""};
    FeedMessage b = Message("b", 40);
    b.texts["hu"] = {"hu b", "test", "Gomb"};
    b.link = "https://talvero.test/";
    b.type = MessageType::Course;
    const std::vector<MessageView> views = SelectVisibleMessages({a, b}, context, MessageState{});
    // An assert, because the lines below index both views. The first is a, whose from is the newer
    // one.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].language, "ro");
    EXPECT_EQ(views[0].title, "ro a");
    EXPECT_EQ(views[0].body, "corp");
    EXPECT_EQ(views[0].fromDate, "da");
    EXPECT_EQ(views[1].language, "hu");
    EXPECT_EQ(views[1].title, "hu b");
    EXPECT_EQ(views[1].button, "Gomb");
    EXPECT_EQ(views[1].link, "https://talvero.test/");
    EXPECT_EQ(views[1].type, MessageType::Course);
    EXPECT_TRUE(views[1].unread);
}

} // namespace
