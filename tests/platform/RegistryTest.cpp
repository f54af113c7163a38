/*
 * Reads the registry through one set of calls against two backings chosen at compile time: on
 * Windows the system's registry, elsewhere a JSON file in a scratch folder that TALVERO_REGISTRY
 * names. Both halves open a key of the current user, walk its sub-keys and values by index until
 * kNoMoreItems, and compare raw bytes, so the two backings are held to the same data layout. Their
 * expectations part over letters beyond ASCII and over the order of enumeration. Without Windows,
 * a last test hands texts straight to the file checker and needs no key or handle.
 */
#include "platform/Registry.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <map>
#endif

namespace {

using namespace Platform::Registry;

#ifdef _WIN32
// A key of the test's own under HKEY_CURRENT_USER\Software, written with the
// system's calls and removed with everything in it at the end.
class RealRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two test programs running side by side from sharing one key and
        // deleting it under each other.
        root_ = L"Software\\TALVERO-One-Test-" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_EQ(Create(L""), ERROR_SUCCESS);
    }
    // gtest runs this after a failed assertion too, so the key goes even when the test body
    // returned early.
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str()); }
    // Makes the key below the test's own, or opens it if it is there. With `out` the caller owns
    // the handle and has to close it; without it the handle is closed here. On failure `out` is
    // not written.
    LSTATUS Create(const std::wstring& below, HKEY* out = nullptr)
    {
        HKEY key = nullptr;
        // An empty `below` stands for the root itself, which must not get a trailing backslash.
        const std::wstring path = below.empty() ? root_ : root_ + L"\\" + below;
        const LSTATUS status =
            ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS && out != nullptr)
            *out = key;
        else if (status == ERROR_SUCCESS)
            ::RegCloseKey(key);
        return status;
    }
    // Stores the bytes just as given, so a string has to bring its own terminating zero. The
    // status is dropped: a failed write shows only when the values are enumerated.
    static void Set(HKEY key, const wchar_t* name, DWORD type, const std::vector<std::uint8_t>& data)
    {
        ::RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }
    // Copying unit by unit is enough because wchar_t on Windows holds UTF-16 units, as char16_t
    // does.
    std::u16string Root() const { return std::u16string(root_.begin(), root_.end()); }
    std::wstring root_;
};

// The system's registry: names fold without regard to case (beyond ASCII too)
// and sub-keys enumerate in the order of their names, not of their making.
TEST_F(RealRegistryTest, OpensKeysWithoutRegardToCaseAndEnumeratesKeysAndValues)
{
    HKEY a = nullptr;
    // Made as B, Größe, A, so that the expected A, B, Größe can't come from the order of making.
    ASSERT_EQ(Create(L"B"), ERROR_SUCCESS);
    ASSERT_EQ(Create(L"Gr\u00F6\u00DFe"), ERROR_SUCCESS);
    ASSERT_EQ(Create(L"A", &a), ERROR_SUCCESS);
    // Little-endian UTF-16: x, the euro sign U+20AC as AC 20, and the terminator, six bytes in
    // all.
    Set(a, L"Text", REG_SZ, {'x', 0, 0xAC, 0x20, 0, 0});
    // Each string ends with a zero unit and the list with one more: a, 0, b, 0, 0 makes ten bytes.
    Set(a, L"Many", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    // The low byte comes first: 2 + 1 * 256 = 258.
    Set(a, L"Word", REG_DWORD, {2, 1, 0, 0});
    Set(a, L"Raw", REG_BINARY, {0, 0xFF});
    Set(a, L"NameTooLong", REG_NONE, {});
    ::RegCloseKey(a);

    KeyHandle key = 0;
    std::u16string upper = Root();
    // Only a to z move, by 32 ('o' 111 becomes 'O' 79); the backslash, digits and hyphens stay as
    // they are.
    for (char16_t& c : upper)
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    ASSERT_EQ(OpenCurrentUserKey(upper, key), kSuccess);
    std::u16string name;
    const std::u16string keys[] = {u"A", u"B", u"Gr\u00F6\u00DFe"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(EnumKey(key, i, name, 512), kSuccess) << i;
        EXPECT_EQ(name, keys[i]);
    }
    // The name has five units, so a capacity of 4 fails and 5 is enough: the capacity doesn't
    // count a terminator.
    EXPECT_EQ(EnumKey(key, 2, name, 4), kMoreData);
    EXPECT_EQ(EnumKey(key, 2, name, 5), kSuccess) << "a name of exactly the capacity";
    EXPECT_EQ(EnumKey(key, 3, name, 512), kNoMoreItems);
    EXPECT_EQ(CloseKey(key), kSuccess);

    KeyHandle other = 0;
    EXPECT_EQ(OpenCurrentUserKey(Root() + u"\\GR\u00D6\u00DFE", other), kSuccess) << "letters beyond ASCII fold";
    CloseKey(other);
    EXPECT_EQ(OpenCurrentUserKey(Root() + u"\\GR\u00D6SSE", other), kFileNotFound) << "a sharp s is no SS";
    EXPECT_EQ(OpenCurrentUserKey(Root() + u"\\C", other), kFileNotFound);
    // The first open left its handle in `other` and CloseKey takes it by value, so the zero has to
    // come from the failed opens.
    EXPECT_EQ(other, 0u);

    ASSERT_EQ(OpenCurrentUserKey(Root() + u"\\a", key), kSuccess);
    struct Expected {
        std::u16string name;
        ValueType type;
        std::vector<std::uint8_t> data;
    };
    const Expected expected[] = {
        {u"Text", ValueType::String, {'x', 0, 0xAC, 0x20, 0, 0}},
        {u"Many", ValueType::MultiString, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {u"Word", ValueType::Dword, {2, 1, 0, 0}},
        {u"Raw", ValueType::Binary, {0, 0xFF}},
    };
    // Values enumerate in an order of the system's own: each is looked up by
    // its name, and the limits are tried on each.
    std::map<std::u16string, std::uint32_t> index;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
    // Five turns for the five values written. NameTooLong goes into the index as well, though
    // `expected` leaves it out, because the name limit is tried on it below.
    for (std::uint32_t i = 0; i < 5; ++i) {
        ASSERT_EQ(EnumValue(key, i, name, 512, type, data, 64), kSuccess) << i;
        index[name] = i;
    }
    EXPECT_EQ(EnumValue(key, 5, name, 512, type, data, 64), kNoMoreItems);
    for (const Expected& e : expected) {
        // Checked first because index[] would insert a missing name with index 0 and the next line
        // would read some other value.
        ASSERT_EQ(index.count(e.name), 1u);
        ASSERT_EQ(EnumValue(key, index[e.name], name, 512, type, data, 64), kSuccess);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(data, e.data);
    }
    EXPECT_EQ(EnumValue(key, index[u"Text"], name, 512, type, data, 5), kMoreData) << "six bytes of data";
    EXPECT_EQ(EnumValue(key, index[u"NameTooLong"], name, 4, type, data, 64), kMoreData) << "an eleven-unit name";
    EXPECT_EQ(CloseKey(key), kSuccess);
    EXPECT_EQ(CloseKey(0), kInvalidHandle);
}
#else
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;

// Gives each test a registry file of its own. Until Write is called the file doesn't exist, which
// is a case the tests use too.
class RegistryTest : public ::testing::Test {
protected:
    void Write(const std::string& json) { TestSupport::WriteAll(dir_ / "registry.json", json); }
    ScratchFolder dir_;
    // Has to stay below dir_: members are initialised in the order of declaration, and this path
    // is built from dir_.
    ScopedEnv var_{"TALVERO_REGISTRY", (dir_ / "registry.json").string()};
};

TEST_F(RegistryTest, OpensKeysWithoutRegardToCaseAndEnumeratesThemInFileOrder)
{
    // Strings stand as text, a DWORD as a number and binary data as hexadecimal digits; the reader
    // turns them into the registry's bytes. 258 is 0x0102 and must come out as 2, 1, 0, 0.
    Write(R"({"HKEY_CURRENT_USER": {"keys": {"Software": {"keys": {
        "B": {}, "Größe": {"denied": true}, "A": {"values": [
            {"name": "Text", "type": "REG_SZ", "data": "x€"},
            {"name": "Many", "type": "REG_MULTI_SZ", "data": ["a", "b"]},
            {"name": "Word", "type": "REG_DWORD", "data": 258},
            {"name": "Raw", "type": "REG_BINARY", "data": "00ff"},
            {"name": "NameTooLong", "type": "REG_NONE"}]}}}}}})");
    KeyHandle key = 0;
    ASSERT_EQ(OpenCurrentUserKey(u"software", key), kSuccess);
    std::u16string name;
    EXPECT_EQ(EnumKey(key, 0, name, 512), kSuccess);
    EXPECT_EQ(name, u"B");
    EXPECT_EQ(EnumKey(key, 1, name, 512), kSuccess);
    EXPECT_EQ(name, u"Größe");
    // With a capacity of 0 not even the one-unit name A fits.
    EXPECT_EQ(EnumKey(key, 2, name, 0), kMoreData);
    EXPECT_EQ(EnumKey(key, 3, name, 512), kNoMoreItems);
    EXPECT_EQ(CloseKey(key), kSuccess);
    // `key` still holds the number of the closed handle, which must no longer be accepted.
    EXPECT_EQ(EnumKey(key, 0, name, 512), kInvalidHandle);

    KeyHandle denied = 0;
    EXPECT_EQ(OpenCurrentUserKey(u"Software\\GRÖSSE", denied), kFileNotFound) << "only ASCII letters fold";
    // "denied" bars opening only: the same key was listed by its name above.
    EXPECT_EQ(OpenCurrentUserKey(u"Software\\Größe", denied), kAccessDenied);
    EXPECT_EQ(OpenCurrentUserKey(u"Software\\C", denied), kFileNotFound);

    ASSERT_EQ(OpenCurrentUserKey(u"Software\\a", key), kSuccess);
    struct Expected {
        std::u16string name;
        ValueType type;
        std::vector<std::uint8_t> data;
    };
    const Expected expected[] = {
        {u"Text", ValueType::String, {'x', 0, 0xAC, 0x20, 0, 0}},
        {u"Many", ValueType::MultiString, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {u"Word", ValueType::Dword, {2, 1, 0, 0}},
        {u"Raw", ValueType::Binary, {0, 0xFF}},
    };
    // Here the index can be used directly, since the values come in the order of the file. The
    // fifth has no entry in `expected` and is read only for its name limit.
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Declared anew in each turn, so a result left from the value before can't pass for this
        // one.
        ValueType type = ValueType::None;
        std::vector<std::uint8_t> data;
        ASSERT_EQ(EnumValue(key, i, name, 512, type, data, 64), kSuccess) << i;
        EXPECT_EQ(name, expected[i].name);
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(data, expected[i].data);
    }
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
    EXPECT_EQ(EnumValue(key, 0, name, 512, type, data, 5), kMoreData) << "six bytes of data";
    EXPECT_EQ(EnumValue(key, 4, name, 4, type, data, 64), kMoreData) << "an eleven-unit name";
    EXPECT_EQ(EnumValue(key, 5, name, 512, type, data, 64), kNoMoreItems);
    CloseKey(key);
}

TEST_F(RegistryTest, WithoutAReadableFileEveryKeyIsMissing)
{
    KeyHandle key = 0;
    EXPECT_EQ(OpenCurrentUserKey(u"Software", key), kFileNotFound);
    // Valid JSON, but Software is a number and not an object. The second open must notice the file
    // written since the first and still find no key.
    Write("{\"HKEY_CURRENT_USER\": {\"keys\": {\"Software\": 1}}}");
    EXPECT_EQ(OpenCurrentUserKey(u"Software", key), kFileNotFound);
    EXPECT_EQ(key, 0u);
}

// CheckRegistryFile answers nothing for a good file and otherwise a message, of which each case
// gives the beginning.
TEST(RegistryFileTest, SaysWhatIsWrongWithAFile)
{
    struct Case {
        const char* text;
        const char* why; // "" for a good file
    };
    // The number case uses 4294967296, which is 2 to the power of 32 and so the first value that
    // no longer fits. In "0g" the count of digits is right, but g is not one.
    const Case cases[] = {
        {R"({"HKEY_CURRENT_USER": {}})", ""},
        {"{", "not JSON: "},
        {R"({"HKCU": {}})", "the file must be an object with the member \"HKEY_CURRENT_USER\""},
        {R"({"HKEY_CURRENT_USER": {"denied": 1}})", "\"denied\" must be true or false"},
        {R"({"HKEY_CURRENT_USER": {"values": [{"name": "a", "type": "REG_LINK"}]}})", "unknown value type REG_LINK"},
        {R"({"HKEY_CURRENT_USER": {"values": [{"name": "a", "type": "REG_SZ", "data": 1}]}})",
         "a string value needs a string \"data\""},
        {R"({"HKEY_CURRENT_USER": {"values": [{"name": "a", "type": "REG_DWORD", "data": 4294967296}]}})",
         "a REG_DWORD value is larger than 32 bits"},
        {R"({"HKEY_CURRENT_USER": {"values": [{"name": "a", "type": "REG_BINARY", "data": "0g"}]}})",
         "a binary value needs pairs of hexadecimal digits"},
        {R"({"HKEY_CURRENT_USER": {"keys": {"a": []}}})", "a key must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> why = Platform::Registry::CheckRegistryFile(c.text);
        // A good file is tested apart, because an empty beginning would match whatever message
        // came back. For the others rfind(..., 0) matches at the start only, which leaves the
        // words after "not JSON: " open.
        if (*c.why == '\0')
            EXPECT_EQ(why, std::nullopt);
        else
            EXPECT_EQ(why.value_or("").rfind(c.why, 0), 0u) << why.value_or("");
    }
}

#endif

} // namespace
