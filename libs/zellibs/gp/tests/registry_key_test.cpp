/*
 * Checks RegistryKey against the registry of the os layer, which the tests also fill and probe
 * directly, so that the class is not judged by its own reads alone. The helpers place one key path
 * in the user hive and in the 64-bit and 32-bit views of the machine hive. A parameterised test
 * takes each flag combination through open, write, read and close; the other tests cover searching
 * across hives, value types, stored forms and the maker's folder. Several tests need the key to be
 * absent when they begin.
 */
#include "gp/RegistryKey.h"

#include <gtest/gtest.h>

using ZEL::GP::RegistryKey;
using zel::os::Hive;
using zel::os::RegistryView;
using zel::os::RegKeyPath;
using zel::os::RegValue;
namespace RegType = zel::os::RegType;

namespace {

const std::string kKey = "Software\\Velmora\\Orvane";

RegKeyPath place(Hive hive, RegistryView view, const std::string& path = kKey)
{
    RegKeyPath key;
    key.hive = hive;
    key.view = view;
    key.path = path;
    return key;
}

// The user place carries View64 although the view means nothing there; a user key opened with
// View32 is checked against this same place.
const RegKeyPath kUser = place(Hive::CurrentUser, RegistryView::View64);
const RegKeyPath kMachine64 = place(Hive::LocalMachine, RegistryView::View64);
const RegKeyPath kMachine32 = place(Hive::LocalMachine, RegistryView::View32);

// Creating a key that already exists must report Success too, since tests put several values into
// one key. A failed assertion ends only this helper, and the calling test goes on.
void putValue(const RegKeyPath& key, const std::string& name, std::uint32_t type,
    std::vector<std::uint8_t> data)
{
    ASSERT_EQ(zel::os::regCreateKey(key), zel::os::RegError::Success);
    RegValue value;
    value.type = type;
    value.data = std::move(data);
    ASSERT_EQ(zel::os::regSetValue(key, name, value), zel::os::RegError::Success);
}

void putDword(const RegKeyPath& key, const std::string& name, std::uint32_t number)
{
    putValue(key, name, RegType::Dword, zel::os::regDwordBytes(number));
}

// False for a missing value, a missing key and any other error alike; the type of the value is not
// looked at.
bool hasValue(const RegKeyPath& key, const std::string& name)
{
    RegValue value;
    return zel::os::regQueryValue(key, name, value) == zel::os::RegError::Success;
}

struct FlagCase {
    std::uint32_t flags;
    RegKeyPath place; // where the key lives
    bool creates; // opens a missing key by creating it
    // When false, setDword must fail and leave no value behind.
    bool writable;
    // The slot that hive() must report; it tells the two machine views apart, which root() does
    // not.
    std::uint32_t hive;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << "flags " << c.flags;
}

class RegistryKeyFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RegistryKeyFlags, OpensReadsAndWritesInItsPlaceOnly)
{
    const FlagCase& c = GetParam();
    RegistryKey key;
    // The key does not exist yet, so only flags that create may succeed. With 9 or 11 the call
    // must fail and must not create the key either, which the direct probe confirms.
    EXPECT_EQ(key.open(kKey, c.flags), c.creates);
    EXPECT_EQ(zel::os::regKeyExists(c.place) == zel::os::RegError::Success, c.creates);
    if (!c.creates) {
        // A failed open leaves a closed key behind: no hive, and flags 0 instead of the flags
        // asked for.
        EXPECT_FALSE(key.isOpen());
        EXPECT_EQ(key.hive(), RegistryKey::NoHive);
        EXPECT_EQ(key.flags(), 0u);
        // Putting a value creates the key from outside, so the same flags can now open it and the
        // checks below serve both courses.
        putDword(c.place, "Seed", 5);
        ASSERT_TRUE(key.open(kKey, c.flags));
    }
    EXPECT_TRUE(key.isOpen());
    EXPECT_EQ(key.hive(), c.hive);
    EXPECT_EQ(key.flags(), c.flags);
    EXPECT_EQ(key.path(), kKey);
    ASSERT_TRUE(key.root().has_value());
    EXPECT_EQ(*key.root(), c.place.hive);

    // With read-only flags such as 9 the write is refused, the read finds nothing and count keeps
    // its 0; with 11 the value 7 comes back.
    EXPECT_EQ(key.setDword("Count", 7), c.writable);
    std::uint32_t count = 0;
    EXPECT_EQ(key.readDword("Count", count), c.writable);
    EXPECT_EQ(count, c.writable ? 7u : 0u);
    EXPECT_EQ(hasValue(c.place, "Count"), c.writable);
    // Catches a write that landed in another place as well: with flags 23, Count may be in the
    // 64-bit machine view but in neither the user hive nor the 32-bit view.
    for (const RegKeyPath& other : {kUser, kMachine64, kMachine32}) {
        if (other.hive != c.place.hive || other.view != c.place.view) {
            EXPECT_FALSE(hasValue(other, "Count"));
        }
    }

    // Count may still be in the registry, yet a closed key must not read it.
    EXPECT_TRUE(key.close());
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(key.root().has_value());
    EXPECT_FALSE(key.readDword("Count", count));
}

constexpr std::uint32_t V32 = RegistryKey::View32;

// The cases show the bits at work: 8 picks the user hive, 16 the machine hive, 2 allows writing
// and 4 creating. So 23 = 16 + 4 + 2 + 1 makes a missing machine key, while 19 lacks the 4 and
// needs an existing one.
INSTANTIATE_TEST_SUITE_P(AllCallerFlags, RegistryKeyFlags,
    ::testing::Values(FlagCase{9, kUser, false, false, RegistryKey::UserSlot},
        FlagCase{11, kUser, false, true, RegistryKey::UserSlot},
        FlagCase{15, kUser, true, true, RegistryKey::UserSlot},
        FlagCase{17, kMachine64, false, false, RegistryKey::Machine64Slot},
        FlagCase{19, kMachine64, false, true, RegistryKey::Machine64Slot},
        FlagCase{23, kMachine64, true, true, RegistryKey::Machine64Slot},
        FlagCase{17 | V32, kMachine32, false, false, RegistryKey::Machine32Slot},
        FlagCase{19 | V32, kMachine32, false, true, RegistryKey::Machine32Slot},
        FlagCase{23 | V32, kMachine32, true, true, RegistryKey::Machine32Slot},
        // The view has no meaning for the user hive.
        FlagCase{15 | V32, kUser, true, true, RegistryKey::UserSlot}));

// Read and Create name no hive, and open must refuse instead of choosing one itself.
TEST(RegistryKey, OpenWithoutHiveFails)
{
    RegistryKey key;
    EXPECT_FALSE(key.open(kKey, RegistryKey::Read | RegistryKey::Create));
    EXPECT_FALSE(key.isOpen());
}

// Flags 129 search the user hive, then the 64-bit machine view, then the 32-bit one. Level is 1,
// 64 and 32 in them, so the number read tells which place answered.
TEST(RegistryKey, ReadAcrossHivesTakesTheFirstPlaceHoldingTheValue)
{
    putDword(kMachine32, "Level", 32);
    putDword(kMachine32, "OnlyIn32", 1);

    RegistryKey key;
    ASSERT_TRUE(key.open(kKey, 129));
    // Only the 32-bit machine key exists so far. root() names its hive, but hive() stays NoHive
    // for a key opened across hives.
    EXPECT_EQ(*key.root(), Hive::LocalMachine);
    EXPECT_EQ(key.hive(), RegistryKey::NoHive);
    std::uint32_t level = 0;
    EXPECT_TRUE(key.readDword("Level", level));
    EXPECT_EQ(level, 32u);
    EXPECT_FALSE(key.setDword("Level", 1));

    putDword(kMachine64, "Level", 64);
    putDword(kUser, "Level", 1);
    // Opened again now that all three places exist; the user hive comes first and both root() and
    // Level change to it.
    ASSERT_TRUE(key.open(kKey, 129));
    EXPECT_EQ(*key.root(), Hive::CurrentUser);
    EXPECT_TRUE(key.readDword("Level", level));
    EXPECT_EQ(level, 1u);
    // A value of another type in an earlier place does not hide a fitting one further on.
    putValue(kUser, "OnlyIn32", RegType::String, zel::os::regStringBytes("x"));
    std::uint32_t only = 0;
    // The user hive holds text under this name and the 64-bit key holds nothing, so the 1 comes
    // from the third place.
    EXPECT_TRUE(key.readDword("OnlyIn32", only));
    EXPECT_EQ(only, 1u);

    // 385 is 129 + 256, which leaves out the user hive: Level is now 64, no longer 1.
    ASSERT_TRUE(key.open(kKey, 385));
    EXPECT_EQ(*key.root(), Hive::LocalMachine);
    EXPECT_TRUE(key.readDword("Level", level));
    EXPECT_EQ(level, 64u);

    key.close();
    EXPECT_FALSE(key.isOpen());
}

// The key exists in the user hive alone, so 385 must fail; the last open, with 129, shows that the
// key really was there to be found.
TEST(RegistryKey, MachineOnlyNeverLooksInTheUserHive)
{
    putDword(kUser, "Level", 1);
    RegistryKey key;
    EXPECT_FALSE(key.open(kKey, 385));
    EXPECT_FALSE(key.isOpen());
    EXPECT_TRUE(key.open(kKey, 129));
}

// One stored value and what each reader must make of it. `what` is also the value's name in the
// registry, so it must differ between cases.
struct ReadCase {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    bool dwordFound;
    std::uint32_t dword;
    bool textFound;
    std::string text;
};

TEST(RegistryKey, ReadsOnlyFittingTypesAndSizes)
{
    // UTF-16 text "ab" without a terminator; the reader has to stop at the end of the data.
    const std::vector<std::uint8_t> noFinalNul = {'a', 0, 'b', 0};
    const ReadCase cases[] = {
        {"dword", RegType::Dword, zel::os::regDwordBytes(0x01020304), true, 0x01020304, false, ""},
        {"qword", RegType::Qword, zel::os::regQwordBytes(5), false, 0, false, ""},
        {"4-byte binary", RegType::Binary, {1, 0, 0, 0}, false, 0, false, ""},
        {"short dword", RegType::Dword, {1, 0}, false, 0, false, ""},
        {"string", RegType::String, zel::os::regStringBytes("Grüße"), false, 0, true, "Grüße"},
        {"empty string", RegType::String, {}, false, 0, true, ""},
        {"expand string", RegType::ExpandString, zel::os::regStringBytes("%TEMP%\\x"), false, 0, true,
            "%TEMP%\\x"},
        {"multi string", RegType::MultiString, zel::os::regMultiStringBytes({"first", "second"}), false,
            0, true, "first"},
        {"no final NUL", RegType::String, noFinalNul, false, 0, true, "ab"},
    };
    for (const ReadCase& c : cases)
        putValue(kUser, c.what, c.type, c.data);

    RegistryKey key;
    ASSERT_TRUE(key.open(kKey, 9));
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The start values 99 and "unchanged" show that a failed read leaves the caller's variable
        // alone.
        std::uint32_t dword = 99;
        EXPECT_EQ(key.readDword(c.what, dword), c.dwordFound);
        EXPECT_EQ(dword, c.dwordFound ? c.dword : 99u);
        std::string text = "unchanged";
        EXPECT_EQ(key.readString(c.what, text), c.textFound);
        EXPECT_EQ(text, c.textFound ? c.text : "unchanged");
    }
    bool flag = false;
    // The stored number is 0x01020304: a bool is true for it, not just for 1.
    EXPECT_TRUE(key.readBool("dword", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(key.readBool("missing", flag));
}

TEST(RegistryKey, WritesDwordsBoolsAndTexts)
{
    RegistryKey key;
    ASSERT_TRUE(key.open(kKey, 15));
    EXPECT_TRUE(key.setString("Empty", ""));
    EXPECT_TRUE(key.setString(std::string("Name"), "Orvane ✓"));
    EXPECT_TRUE(key.setBool("On", true));
    EXPECT_TRUE(key.setBool(std::string("Off"), false));

    RegValue value;
    ASSERT_EQ(zel::os::regQueryValue(kUser, "Empty", value), zel::os::RegError::Success);
    EXPECT_EQ(value.type, RegType::String);
    // An empty text is stored as its UTF-16 terminator, two zero bytes, and not as a value without
    // data.
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{0, 0}));
    ASSERT_EQ(zel::os::regQueryValue(kUser, "On", value), zel::os::RegError::Success);
    EXPECT_EQ(value.type, RegType::Dword);
    EXPECT_EQ(value.data, zel::os::regDwordBytes(1));

    std::string text;
    EXPECT_TRUE(key.readString("Name", text));
    EXPECT_EQ(text, "Orvane ✓");
    // Starts as true, so the false below can only come from the registry.
    bool off = true;
    EXPECT_TRUE(key.readBool("Off", off));
    EXPECT_FALSE(off);
}

// The name goes in as a C string and is looked up as a std::string and through the os layer. If
// the forms converted UTF-8 differently, "Größe" would become two different names.
TEST(RegistryKey, NonAsciiNameWrittenThroughEitherFormIsFoundAgain)
{
    RegistryKey key;
    ASSERT_TRUE(key.open(kKey, 15));
    const char* name = "Größe";
    EXPECT_TRUE(key.setDword(name, 42));
    std::uint32_t number = 0;
    EXPECT_TRUE(key.readDword(std::string(name), number));
    EXPECT_EQ(number, 42u);
    EXPECT_TRUE(hasValue(kUser, name));
}

} // namespace

// Shows where the maker's key lies: what is written through openMakerRegistryKey must turn up at
// kUser, under kKey.
TEST(RegistryKey, MakerKeyOpensBelowTheMakersFolder)
{
    RegistryKey key;
    EXPECT_FALSE(ZEL::GP::openMakerRegistryKey(key, "Orvane", 9)); // nothing there yet
    EXPECT_FALSE(key.isOpen());
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Orvane", 15));
    ASSERT_TRUE(key.setString("Probe", "here"));

    RegValue value;
    EXPECT_EQ(zel::os::regQueryValue(kUser, "Probe", value), zel::os::RegError::Success);
    // The first key is still open for writing here, so a second one must be able to read beside
    // it.
    RegistryKey reader;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(reader, "Orvane", 9));
    std::string text;
    EXPECT_TRUE(reader.readString("Probe", text));
    EXPECT_EQ(text, "here");
}
