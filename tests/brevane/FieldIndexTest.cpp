/*
 * Checks how field names become bookmark names and how a bookmark name leads back to its field.
 * The first tests pin single results by hand: safe names, folded accents, hashes, numeric suffixes
 * and the scans for the highest number in a piece of XML. Later ones build a FieldIndex and hold
 * its tables to slower but simpler models, a walk over every field and a std::set of names.
 * Lookups answer with a field's position, -1 when nothing fits and, for bookmarks, -2 when several
 * fields do.
 */
#include "brevane/FieldIndex.hpp"
#include "brevane/GenerateFill.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace BRV {
namespace {

TEST(FieldIndex, BookmarkSafeNamesAndFolding)
{
    // Runs of unsuitable characters become one underscore and vanish at the ends, a leading digit
    // gets "F_" in front, and a name with nothing left becomes "Field". Letters of other scripts
    // stay. Some literals are split after a hex escape because a following "e" would be read as
    // another hex digit.
    const std::pair<const char*, const char*> safe[] = {
        {"Project Number", "Project_Number"},
        {"Client's name (short)", "Client_s_name_short"},
        {"  Ann\xC3\xA9"
         "e  ",
         "Ann\xC3\xA9"
         "e"},
        {"2nd Address", "F_2nd_Address"},
        {"A  -  B", "A_B"},
        {"\xC3\x97\xC3\xB7", "Field"},
        {"", "Field"},
        {"N\xC2\xBA", "N"},
        {"\xCE\x94\xD0\x96", "\xCE\x94\xD0\x96"},
    };
    for (const auto& [in, out] : safe) {
        EXPECT_EQ(BookmarkNameForField(in), out) << in;
    }
    EXPECT_EQ(FoldDiacritics("Gr\xC3\xB6\xC3\x9F"
                             "e"),
              "Grose");
    EXPECT_EQ(FoldDiacritics("Stra\xC3\x9F"
                             "e"),
              "Strase");
    EXPECT_EQ(FoldDiacritics("A\xC3\xB1o de construcci\xC3\xB3n"), "Ano de construccion");
    // Folding a capital can also change its case: the expected result is a small "e".
    EXPECT_EQ(FoldDiacritics("\xC3\x89"), "e");
    // These four accented capitals come back unchanged, so folding must not be taken as removing
    // every accent.
    EXPECT_EQ(FoldDiacritics("\xC3\x8C\xC3\x92\xC3\x95\xC3\x99"), "\xC3\x8C\xC3\x92\xC3\x95\xC3\x99");
}

TEST(FieldIndex, BookmarkNames)
{
    // The last argument asks for a hash of four hex digits between name and number. "Client Name"
    // and "Client-Name" share the safe form Client_Name, and only their hashes, 65c1 and e46b,
    // tell them apart.
    EXPECT_EQ(MakeBookmarkName("Project Number", 12, false), "Project_Number__12");
    EXPECT_EQ(MakeBookmarkName("Project Number", 12, true), "Project_Number_1f16__12");
    EXPECT_EQ(MakeBookmarkName("Client Name", 12, true), "Client_Name_65c1__12");
    EXPECT_EQ(MakeBookmarkName("Client-Name", 12, true), "Client_Name_e46b__12");
    // Word allows 40 characters in a bookmark name, so a long name is cut and gets its hash even
    // when none was asked for. Here 31 characters, "_865d" and "__12" make 40. With the ten-digit
    // number below only 23 characters of the name remain, but the hash is the same, as it does not
    // depend on the cut.
    EXPECT_EQ(MakeBookmarkName("Project Architect Registration Number Line", 12, false),
              "Project_Architect_Registration__865d__12");
    EXPECT_EQ(MakeBookmarkName("Project Architect Registration Number Line", 1073741823, false),
              "Project_Architect_Regis_865d__1073741823");
}

TEST(FieldIndex, FieldOfBookmark)
{
    const std::vector<FieldValue> fields = {{"Project Number", "1"},
                                            {"Client Name", "a"},
                                            {"Client-Name", "b"},
                                            {"Project Architect Registration Number Line Two", "c"},
                                            {"Caf\xC3\xA9", "d"}};
    const FieldIndex index = BuildFieldIndex(fields);
    EXPECT_FALSE(index.shared[0]);
    // Client Name and Client-Name have the same safe form, which marks them as shared.
    EXPECT_TRUE(index.shared[1]);
    EXPECT_EQ(index.Find("Project Number"), 0);
    EXPECT_EQ(index.Find("cafe"), -1); // folding is not case folding
    // The name is not among the fields, but it folds to "Cafe" just as the fifth field does.
    EXPECT_EQ(index.Find("Caf\xC3\xA8"), 4);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__7"), 0);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number"), 0);
    // Without digits after "__" there is no suffix to remove, so the whole text is taken as the
    // name and fits nothing. The next line does the same with 38 digits, one more than a suffix
    // may have.
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__"), -1);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__" + std::string(38, '1')), -1);
    std::vector<std::int32_t> both;
    // Two fields fit, so the answer is -2 and the optional list receives both. The hashed form
    // below is enough to single out one of them.
    EXPECT_EQ(FieldOfBookmark(index, "Client_Name__4", &both), -2);
    EXPECT_EQ(both, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(FieldOfBookmark(index, "Client_Name_65c1__3"), 1);
    EXPECT_EQ(FieldOfBookmark(index, "Cafe__2"), 4);
    // A name whose end, with the "__", was cut off at 40 characters, here after "Number_Li", is
    // still traced to its field.
    const std::string cut = std::string("Project_Architect_Registration_Number_Line_Two__").substr(0, 40);
    EXPECT_EQ(FieldOfBookmark(index, cut), 3);
    // Client_Name__9 fits two fields, which still counts as having a field's bookmark.
    EXPECT_TRUE(HasAnyFieldBookmark({"_GoBack", "Client_Name__9"}, fields));
    EXPECT_FALSE(HasAnyFieldBookmark({"_GoBack"}, fields));
    EXPECT_FALSE(HasAnyFieldBookmark({}, fields));
}

TEST(FieldIndex, MaxScans)
{
    // The 99 belongs to xw:id, another attribute, and must not be picked up as the end of a longer
    // name.
    EXPECT_EQ(MaxWordElementId("<a w:id=\"3\"/><b xw:id=\"99\"/><c w:id=\"12\"/>"), 12);
    EXPECT_EQ(MaxWordElementId("w:id=\"50\""), -1);
    EXPECT_EQ(MaxWordElementId("<a/>"), -1);
    // An id above the limit is reported as 0x3FFFFFFF, that is 1073741823, and not as its own
    // value.
    EXPECT_EQ(MaxWordElementId("<a w:id=\"2000000000\"/>"), 0x3FFFFFFF);
    EXPECT_EQ(MaxWordElementId("<a w:id='41'/><b w:id=\"7\"/>"), 41); // apostrophes are seen too
    // Only the last name yields a number: 17, taken after its last "__". 1234567890 is larger than
    // 0x3FFFFFFF and is passed over, not lowered to it as an id is; "_" has no suffix, and "__5"
    // has no name before it.
    const std::string part = "<w:bookmarkStart w:id=\"1\" w:name=\"Total__1234567890\"/>"
                             "<w:bookmarkStart w:id=\"2\" w:name=\"_\"/>"
                             "<w:bookmarkStart w:id=\"3\" w:name=\"__5\"/>"
                             "<w:bookmarkStart w:id=\"4\" w:name=\"A__B__17\"/>";
    EXPECT_EQ(MaxBookmarkSuffix(part), 17);
    EXPECT_EQ(MaxBookmarkSuffix("<w:p/>"), -1);
}

// The walk over every field's candidates and hashed bases that the index's
// tables stand in for.
std::int32_t FieldOfBookmarkByWalk(const FieldIndex& index, const std::string& bookmark)
{
    std::string base = bookmark;
    std::size_t digits = 0;
    if (const std::size_t at = bookmark.rfind("__"); at != std::string::npos) {
        const std::string tail = bookmark.substr(at + 2);
        // At most 37 digits, because with the "__" they leave at least one of the 40 characters
        // for the name. When the tail is no such number, base stays the whole bookmark and digits
        // stays 0.
        if (!tail.empty() && tail.size() <= 37 && tail.find_first_not_of("0123456789") == std::string::npos) {
            base = bookmark.substr(0, at);
            digits = tail.size();
        }
    }
    // Counts characters, not bytes, by leaving out UTF-8 continuation bytes, whose top two bits
    // are 10.
    const auto count = [](const std::string& t) {
        return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    // Pass 0 compares names as they are, pass 1 folded names, pass 2 names cut at 40 characters.
    // The first pass with a fit decides: several fits end the search with -2 and do not fall
    // through to a looser pass.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::int32_t> fits;
        for (std::size_t i = 0; i < index.fields.size(); ++i) {
            const std::string& name = index.fields[i].name;
            bool fit = false;
            if (pass < 2) {
                const auto list = pass == 0 ? index.ExactCandidates(i) : index.FoldedCandidates(i);
                // The hashed base may fill what the suffix leaves: 40 less the "__" and the
                // digits, so 36 characters for "__12".
                fit = std::find(list.begin(), list.end(), base) != list.end() ||
                      (digits > 0 && HashedBookmarkBase(pass == 0 ? name : FoldDiacritics(name),
                                                        38 - static_cast<std::int32_t>(digits)) == base);
            } else if (digits == 0 && count(bookmark) == 40) {
                for (const auto list : {index.ExactCandidates(i), index.FoldedCandidates(i)}) {
                    for (const std::string& c : list) {
                        // Only a candidate of 38 characters or more reaches 40 once "__" is added;
                        // a shorter one could not have been cut.
                        fit = fit || (count(c) >= 38 && Utf8Prefix(c + "__", 40) == bookmark);
                    }
                }
            }
            if (fit) {
                fits.push_back(static_cast<std::int32_t>(i));
            }
        }
        if (fits.size() == 1) {
            return fits[0];
        }
        if (fits.size() > 1) {
            return -2;
        }
    }
    return -1;
}

TEST(FieldIndex, TablesAnswerAsTheWalkOverEveryField)
{
    // Chosen to collide: names with one safe form, names equal after folding, two long names that
    // agree in their first 40 characters, names that reduce to "Field", and one name given twice.
    const std::vector<FieldValue> fields = {{"Project Number", ""},
                                            {"Client Name", ""},
                                            {"Client-Name", ""},
                                            {"Caf\xC3\xA9", ""},
                                            {"Cafe", ""},
                                            {"Ann\xC3\xA9"
                                             "e de construcci\xC3\xB3n",
                                             ""},
                                            {"Project Architect Registration Number Line Two", ""},
                                            {"Project Architect Registration Number Line Three", ""},
                                            {"Stra\xC3\x9F"
                                             "e",
                                             ""},
                                            {"Strase", ""},
                                            {"2nd Address", ""},
                                            {"", ""},
                                            {"\xC3\x97", ""},
                                            {"Site Area", ""},
                                            {"Site Area", ""}};
    const FieldIndex index = BuildFieldIndex(fields);
    std::vector<std::string> bookmarks = {"_GoBack",           "Field", "Field__3",
                                          "F_2nd_Address__9",  "Cafe",  "Caf\xC3\xA9__4",
                                          "Site_Area_0000__1", "x__",   "__5"};
    for (const FieldValue& f : fields) {
        const std::string safe = BookmarkNameForField(f.name);
        // Suffixes of 1, 2 and 9 digits leave 37, 36 and 29 characters for the base, so long names
        // are cut at different places.
        for (const std::int32_t n : {1, 12, 123456789}) {
            bookmarks.push_back(MakeBookmarkName(f.name, n, false));
            bookmarks.push_back(MakeBookmarkName(f.name, n, true));
            bookmarks.push_back(MakeBookmarkName(FoldDiacritics(f.name), n, true));
        }
        bookmarks.push_back(safe);
        bookmarks.push_back(Utf8Prefix(safe + "__", 40));
        bookmarks.push_back(Utf8Prefix(BookmarkNameForField(FoldDiacritics(f.name)) + "__", 40));
        bookmarks.push_back(f.name);
    }
    for (const std::string& b : bookmarks) {
        EXPECT_EQ(FieldOfBookmark(index, b), FieldOfBookmarkByWalk(index, b)) << b;
    }
    // Looked up together, reading ahead, each name gets its own answer;
    // with no fields, none fits.
    const std::vector<std::string_view> views(bookmarks.begin(), bookmarks.end());
    const std::vector<std::int32_t> together = FieldsOfBookmarks(index, views);
    ASSERT_EQ(together.size(), bookmarks.size());
    for (std::size_t k = 0; k < bookmarks.size(); ++k) {
        EXPECT_EQ(together[k], FieldOfBookmark(index, bookmarks[k])) << bookmarks[k];
    }
    const std::vector<FieldValue> none;
    EXPECT_EQ(FieldsOfBookmarks(BuildFieldIndex(none), views), std::vector<std::int32_t>(views.size(), -1));
    EXPECT_TRUE(FieldsOfBookmarks(index, {}).empty());
}

// Names that share long beginnings, are beginnings of each other, hold bytes
// above 0x7F, are empty or repeat: the index's name order and its first field
// of each name are those of std::string, and the names added to a set from
// any selection of fields are the set of their names.
TEST(FieldIndex, NameOrderAndFirstFieldOfEachName)
{
    // Eleven stems, and 7 shares no factor with 11, so the steps of k * 7 below go through them
    // all. Every third field is a bare stem and the others get a number under 40, which over three
    // rounds yields both repeats and names that begin other names.
    const std::vector<std::string> stems = {"",         "Field",       "Field ", "Field 1", "field", "Z",
                                            "\xC3\xA9", "Caf\xC3\xA9", "Cafe",   "\x7F",    "\xFF"};
    std::vector<FieldValue> fields;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < 120; ++k) {
            const std::string& stem = stems[(k * 7 + static_cast<std::size_t>(round)) % stems.size()];
            fields.push_back({stem + (k % 3 == 0 ? "" : std::to_string(k % 40)), ""});
        }
    }
    const FieldIndex index = BuildFieldIndex(fields);
    std::set<std::string> distinct;
    for (const FieldValue& f : fields) {
        distinct.insert(f.name);
    }
    // byRank holds one entry for each distinct name. The assertion also keeps the iterator below
    // from running past the end of the set.
    ASSERT_EQ(index.byRank.size(), distinct.size());
    const auto firstWith = [&](const std::string& name) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == name) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    };
    // std::string orders chars as unsigned, so "\xFF" comes after "\x7F". An index that compared
    // signed bytes would fail here.
    auto expected = distinct.begin();
    for (const std::int32_t f : index.byRank) {
        const std::string& name = fields[static_cast<std::size_t>(f)].name;
        EXPECT_EQ(name, *expected++);
        EXPECT_EQ(f, firstWith(name));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Fields with the same name share a rank, and the entry at that rank is the first of them.
        EXPECT_EQ(index.byRank[static_cast<std::size_t>(index.rank[i])], firstWith(fields[i].name));
        EXPECT_EQ(index.Find(fields[i].name), firstWith(fields[i].name));
    }
    EXPECT_EQ(index.Find("Caf\xC3\xA9"), firstWith("Caf\xC3\xA9"));
    EXPECT_EQ(index.Find("missing"), -1);

    // A few fields (sorted as numbers) and every field twice (ticked off).
    for (const std::vector<std::int32_t>& chosen :
         {std::vector<std::int32_t>{300, 3, 3, 41}, std::vector<std::int32_t>{}}) {
        std::set<std::string> names = {"Field 1", "zzz"};
        std::set<std::string> want = names;
        for (const std::int32_t f : chosen) {
            want.insert(fields[static_cast<std::size_t>(f)].name);
        }
        InsertFieldNames(names, index, chosen);
        EXPECT_EQ(names, want);
    }
    std::vector<std::int32_t> all;
    for (int twice = 0; twice < 2; ++twice) {
        // Goes down from the last field, so the result cannot depend on ascending input.
        for (std::size_t i = fields.size(); i-- > 0;) {
            all.push_back(static_cast<std::int32_t>(i));
        }
    }
    std::set<std::string> names = {"aaa"};
    InsertFieldNames(names, index, all);
    distinct.insert("aaa");
    EXPECT_EQ(names, distinct);
}

// Folded names find the first field whose name folds to them.
TEST(FieldIndex, FindFoldsDiacritics)
{
    const std::vector<FieldValue> fields = {{"Cafe", ""},
                                            {"Caf\xC3\xA9", ""},
                                            {"Ann\xC3\xA9"
                                             "e",
                                             ""},
                                            {"Ann\xC3\xA8"
                                             "e",
                                             ""}};
    const FieldIndex index = BuildFieldIndex(fields);
    // An exact name wins over an earlier field that only folds to it: "Cafe" at 0 is passed over.
    // With the other accent, on the next line, there is no exact name, and the first field that
    // folds to "Cafe" is the answer.
    EXPECT_EQ(index.Find("Caf\xC3\xA9"), 1);
    EXPECT_EQ(index.Find("Caf\xC3\xA8"), 0);
    EXPECT_EQ(index.Find("Annee"), 2);
    EXPECT_EQ(index.Find("Ann\xC3\xA8"
                         "e"),
              3);
    // This accent occurs in neither field, yet it folds to "Annee" as both do, so the earlier one,
    // 2, is found.
    EXPECT_EQ(index.Find("Ann\xC3\xAB"
                         "e"),
              2);
}

} // namespace
} // namespace BRV
