#pragma once
// A snapshot of the project's Project Info and the rules that decide which
// Archicad field a workbook row means, which group a Category means, which
// fields the sync never writes or moves, and how Name Order values read. Only
// ReadProjectInfoTree calls the host (main thread); the rest is pure. Text is
// UTF-8.
#include "host/gs/Guid.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace BRV {

struct TreeGroup {
    GS::Guid guid;
    std::string name;
    std::vector<std::size_t> fieldIndexes; // into ProjectInfoTree::fields, in the group's order
};

struct TreeField {
    GS::Guid guid;
    std::string name;
    std::string value;
    std::size_t groupIndex = 0;
};

struct ProjectInfoTree {
    std::int32_t error = 0; // the host's code of reading the groups; 0 when read
    std::vector<TreeGroup> groups;
    std::vector<TreeField> fields;
};

enum class MatchKind : std::int32_t {
    NoMatch = 0,
    Exact = 1,
    CaseDiffers = 2,
    Approximate = 3,
    Ambiguous = 4,
};

struct SyncMatch {
    MatchKind kind = MatchKind::NoMatch;
    std::size_t fieldIndex = 0;
};

struct GroupMatch {
    std::size_t groupIndex = 0;
    bool found = false;
};

ProjectInfoTree ReadProjectInfoTree();

// Lower-cased, Latin diacritics folded (ß to s), white space runs made one
// blank, none at either end.
std::string ApproximateFieldKey(const std::string& text);
// Letter case ignored (full Unicode case folding).
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// Finds the field a workbook name means among `fields` (keys[i] being the
// approximate key of fields[i]'s name): exact, else the one field equal but for
// case, else the one field with the same approximate key.
SyncMatch MatchExcelField(const std::vector<TreeField>& fields, const std::vector<std::string>& keys,
                          const std::string& name);

// The same for a whole tree, with an index over the names so that matching
// every row of a column takes time in proportion to the rows.
class FieldMatcher {
public:
    FieldMatcher(const std::vector<TreeField>& fields, const std::vector<std::string>& keys);
    SyncMatch Match(const std::string& name) const;

private:
    // The fields with one text: the first of them in tree order, and how many.
    struct Found {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    using Index = std::unordered_map<std::string, Found>;
    static void Add(Index& index, std::string text, std::size_t field);
    static const Found* Find(const Index& index, const std::string& text);
    Index exact_;
    Index folded_;
    Index keys_;
};

GroupMatch MatchGroup(const std::vector<TreeGroup>& groups, const std::string& category);
bool StandardGroupGuid(const std::string& text, GS::Guid& guid);

bool IsConcatenatedField(const std::string& name);
bool IsFixedPersonOrAddressField(const std::string& name);
bool IsNameOrderField(const std::string& name);
std::string NameOrderDisplay(const std::string& code);
bool NameOrderCode(const std::string& text, std::string& code);

} // namespace BRV
