// Property lists: XML round trips, integers kept apart from booleans, binary files, rejected
// inputs, key-path look-ups and the atomic write.
#include "foundation/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "foundation/FileContents.h"
#include "tests/support/AsNobody.h"
#include "tests/support/Command.h"
#include "tests/support/TemporaryFolder.h"

namespace foundation {
namespace {

using Array = PlistValue::Array;
using Dictionary = PlistValue::Dictionary;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::TemporaryFolder;

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string plistDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

TEST(PropertyList, WrittenXmlReadsBackEqual) {
    TemporaryFolder folder;
    const Dictionary root{
        {"Strings", Array{"", "plain", "a&b <c> \"d\" 'e'", "Grüße €", "two\nlines", "  padded  "}},
        {"Integers",
         Array{0, 1, -1, std::int64_t{4294967296}, std::numeric_limits<std::int64_t>::max(),
               std::numeric_limits<std::int64_t>::min()}},
        {"Booleans", Array{true, false}},
        {"Nested", Dictionary{{"Empty array", Array{}},
                              {"Empty dictionary", Dictionary{}},
                              {"key & <odd>", "value"}}},
    };
    const std::string path = folder / "round-trip.plist";

    ASSERT_TRUE(writePropertyListToFile(root, path));

    EXPECT_EQ(dictionaryWithContentsOfFile(path), root);
}

TEST(PropertyList, IntegersAreWrittenAsIntegerElementsNeverAsBooleans) {
    const PlistValue one = 1;
    EXPECT_NE(one.asInteger(), nullptr);
    EXPECT_EQ(one.asBoolean(), nullptr);

    const std::string xml = xmlPropertyList(Dictionary{{"Zero", 0}, {"One", 1}, {"Big", 1701}});

    EXPECT_THAT(xml, ContainsRegex("<key>Zero</key>[[:space:]]*<integer>0</integer>"));
    EXPECT_THAT(xml, ContainsRegex("<key>One</key>[[:space:]]*<integer>1</integer>"));
    EXPECT_THAT(xml, HasSubstr("<integer>1701</integer>"));
    EXPECT_THAT(xml, Not(HasSubstr("<true/>")));
    EXPECT_THAT(xml, Not(HasSubstr("<false/>")));
}

TEST(PropertyList, WrittenFileIsReadByAnIndependentReader) {
    TemporaryFolder folder;
    const std::string path = folder / "checked.plist";
    // The carriage returns must come through an XML reader, which reads a raw one as a line feed.
    const Dictionary written{{"Count", 3},
                             {"Enabled", true},
                             {"Lines", "one\r\ntwo\rthree"},
                             {"List", Array{"x", 1}},
                             {"Name", "a&b <c>"}};
    ASSERT_TRUE(writePropertyListToFile(written, path));

    const auto read = testsupport::runCommand(
        "python3 -c 'import plistlib, sys; print(repr(plistlib.load(open(sys.argv[1], "
        "\"rb\"))))' " +
        path);

    ASSERT_EQ(read.exitStatus, 0);
    EXPECT_EQ(read.output,
              "{'Count': 3, 'Enabled': True, 'Lines': 'one\\r\\ntwo\\rthree', 'List': ['x', 1], "
              "'Name': 'a&b <c>'}\n");
    EXPECT_EQ(dictionaryWithContentsOfFile(path), written);
}

TEST(PropertyList, BinaryFileIsRead) {
    TemporaryFolder folder;
    const std::string path = folder / "binary.plist";
    const auto made = testsupport::runCommand(
        "python3 -c 'import plistlib, sys, datetime; "
        "open(sys.argv[1], \"wb\").write(plistlib.dumps({"
        "\"Name\": \"Grüße\", \"Count\": 42, \"Negative\": -7, \"Flag\": True, "
        "\"List\": [\"a\", 3], \"Nested\": {\"Inner\": \"x\"}, \"Real\": 1.5, "
        "\"Date\": datetime.datetime(2020, 1, 1), \"Data\": bytes([0, 1])}, "
        "fmt=plistlib.FMT_BINARY))' " +
        path);
    ASSERT_EQ(made.exitStatus, 0);
    ASSERT_EQ(contentsOfFile(path).value_or("").substr(0, 8), "bplist00");

    const Dictionary expected{
        {"Name", "Grüße"},
        {"Count", 42},
        {"Negative", -7},
        {"Flag", true},
        {"List", Array{"a", 3}},
        {"Nested", Dictionary{{"Inner", "x"}}},
        {"Real", PlistValue::OtherKind{}},
        {"Date", PlistValue::OtherKind{}},
        {"Data", PlistValue::Data{std::string("\0\1", 2)}},
    };
    EXPECT_EQ(dictionaryWithContentsOfFile(path), expected);
}

TEST(PropertyList, KindsThisProgramDoesNotUseReadAsOtherKind) {
    TemporaryFolder folder;
    const std::string path = folder / "kinds.plist";
    writeBytes(path, plistDocument("<dict>\n"
                                   "<key>Real</key><real>1.5</real>\n"
                                   "<key>Date</key><date>2020-01-01T00:00:00Z</date>\n"
                                   "<key>Text</key><string>kept</string>\n"
                                   "</dict>"));

    const auto read = dictionaryWithContentsOfFile(path);

    ASSERT_TRUE(read.has_value());
    const Dictionary expected{
        {"Real", PlistValue::OtherKind{}}, {"Date", PlistValue::OtherKind{}}, {"Text", "kept"}};
    EXPECT_EQ(*read, expected);
}

// Data holds any bytes: NULs, bytes that are no UTF-8, and text that would need escaping as XML.
TEST(PropertyList, DataIsWrittenAsBase64AndReadBackByteForByte) {
    TemporaryFolder folder;
    const std::string bytes = std::string("\0\x01\xff\xfe", 4) + "<&>\"secret\"\n";
    const std::string path = folder / "data.plist";
    ASSERT_TRUE(writePropertyListToFile(
        Dictionary{{"Secret", PlistValue::Data{bytes}}, {"Empty", PlistValue::Data{}}}, path));

    const std::string xml = contentsOfFile(path).value_or("");
    EXPECT_THAT(
        xml,
        ContainsRegex("<key>Secret</key>[[:space:]]*<data>[[:space:]]*AAH//jwmPiJzZWNyZXQiCg=="));
    EXPECT_EQ(dictionaryWithContentsOfFile(path),
              (Dictionary{{"Secret", PlistValue::Data{bytes}}, {"Empty", PlistValue::Data{}}}));

    const auto read = testsupport::runCommand(
        "python3 -c 'import plistlib, sys; d = plistlib.load(open(sys.argv[1], \"rb\")); "
        "print(d[\"Secret\"].hex(), type(d[\"Empty\"]).__name__, len(d[\"Empty\"]))' " +
        path);
    ASSERT_EQ(read.exitStatus, 0);
    EXPECT_EQ(read.output, "0001fffe3c263e22736563726574220a bytes 0\n");
}

TEST(PropertyList, AValueOfOtherKindIsNotWritten) {
    TemporaryFolder folder;
    const std::string path = folder / "other.plist";

    EXPECT_EQ(xmlPropertyList(Dictionary{{"Real", PlistValue::OtherKind{}}}), "");
    EXPECT_FALSE(
        writePropertyListToFile(Dictionary{{"List", Array{PlistValue::OtherKind{}}}}, path));
    EXPECT_THAT(folder.entries(), IsEmpty());
}

struct RejectedFile {
    const char* name;
    std::optional<std::string> bytes;  // absent: no file at all
};

void PrintTo(const RejectedFile& file, std::ostream* out) { *out << file.name; }

class RejectedPropertyList : public testing::TestWithParam<RejectedFile> {};

TEST_P(RejectedPropertyList, GivesNoDictionary) {
    TemporaryFolder folder;
    const std::string path = folder / "input.plist";
    if (GetParam().bytes) writeBytes(path, *GetParam().bytes);

    EXPECT_EQ(dictionaryWithContentsOfFile(path), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    PropertyList, RejectedPropertyList,
    testing::Values(RejectedFile{"Missing", std::nullopt}, RejectedFile{"Empty", ""},
                    RejectedFile{"PlainText", "not a property list\n"},
                    RejectedFile{"BinaryGarbage", std::string("bplist00\x01\x02\x03", 11)},
                    RejectedFile{"TruncatedXml",
                                 plistDocument("<dict><key>A</key>").substr(0, 150)},
                    RejectedFile{"ArrayRoot", plistDocument("<array><string>a</string></array>")},
                    RejectedFile{"StringRoot", plistDocument("<string>a</string>")}),
    [](const testing::TestParamInfo<RejectedFile>& info) { return info.param.name; });

TEST(PropertyList, AFolderIsNotAPropertyList) {
    TemporaryFolder folder;
    EXPECT_EQ(dictionaryWithContentsOfFile(folder.path()), std::nullopt);
}

TEST(PropertyList, ValueAtKeyPath) {
    const Dictionary root{{"A", Dictionary{{"B", Dictionary{{"C", "deep"}}}, {"S", "flat"}}},
                          {"Top", 5}};

    ASSERT_NE(valueAtKeyPath(root, {"A", "B", "C"}), nullptr);
    EXPECT_EQ(*valueAtKeyPath(root, {"A", "B", "C"}), PlistValue("deep"));
    EXPECT_EQ(*valueAtKeyPath(root, {"Top"}), PlistValue(5));
    EXPECT_NE(valueAtKeyPath(root, {"A", "B"})->asDictionary(), nullptr);

    EXPECT_EQ(valueAtKeyPath(root, {}), nullptr);
    EXPECT_EQ(valueAtKeyPath(root, {"Missing"}), nullptr);
    EXPECT_EQ(valueAtKeyPath(root, {"A", "Missing", "C"}), nullptr);
    EXPECT_EQ(valueAtKeyPath(root, {"A", "S", "C"}), nullptr);  // a string on the way
    EXPECT_EQ(valueAtKeyPath(root, {"Top", "C"}), nullptr);     // an integer on the way
}

TEST(PropertyList, StringElement) {
    const PlistValue array = Array{"first", 2, "last"};
    const PlistValue text = "not an array";

    ASSERT_NE(stringElement(&array, 0), nullptr);
    EXPECT_EQ(*stringElement(&array, 0), "first");
    EXPECT_EQ(*stringElement(&array, 2), "last");

    EXPECT_EQ(stringElement(&array, 1), nullptr);  // an integer
    EXPECT_EQ(stringElement(&array, 3), nullptr);  // past the end
    EXPECT_EQ(stringElement(&text, 0), nullptr);
    EXPECT_EQ(stringElement(nullptr, 0), nullptr);
    const PlistValue empty = Array{};
    EXPECT_EQ(stringElement(&empty, 0), nullptr);
}

// Sets the process umask for one test.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

class AtomicWriteMode : public testing::TestWithParam<mode_t> {};

TEST_P(AtomicWriteMode, IsTheOrdinaryModeOfANewFile) {
    TemporaryFolder folder;
    const std::string path = folder / "mode.plist";
    const ScopedUmask mask(GetParam());

    ASSERT_TRUE(writePropertyListToFile(Dictionary{{"A", 1}}, path));

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~GetParam());
}

TEST_P(AtomicWriteMode, IsOwnerOnlyForAFileThatHoldsASecret) {
    TemporaryFolder folder;
    const std::string path = folder / "secret.plist";
    // A file that was readable by all before is replaced by one that is not.
    writeBytes(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    const ScopedUmask mask(GetParam());

    ASSERT_TRUE(writePropertyListToFile(Dictionary{{"A", 1}}, path, FileAccess::OwnerOnly));

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600);
    EXPECT_EQ(dictionaryWithContentsOfFile(path), (Dictionary{{"A", 1}}));
}

INSTANTIATE_TEST_SUITE_P(PropertyList, AtomicWriteMode, testing::Values(022, 077, 002, 0));

TEST(PropertyList, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    TemporaryFolder folder;
    const std::string path = folder / "replaced.plist";
    ASSERT_TRUE(writePropertyListToFile(Dictionary{{"Old", "a much longer old value"}}, path));

    ASSERT_TRUE(writePropertyListToFile(Dictionary{{"New", 1}}, path));

    EXPECT_EQ(dictionaryWithContentsOfFile(path), (Dictionary{{"New", 1}}));
    EXPECT_THAT(folder.entries(), testing::ElementsAre("replaced.plist"));
}

TEST(PropertyList, FailedAtomicWriteLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    // The destination is a folder that is not empty, so the final rename fails after the
    // temporary file was written.
    const std::string path = folder / "occupied";
    std::filesystem::create_directory(path);
    writeBytes(path + "/inside", "x");

    EXPECT_FALSE(writePropertyListToFile(Dictionary{{"A", 1}}, path));

    EXPECT_THAT(folder.entries(), testing::ElementsAre("occupied"));
}

TEST(PropertyList, AtomicWriteIntoAnUnwritableFolderFailsAndLeavesNothing) {
    TemporaryFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    const std::string path = folder / "denied.plist";

    EXPECT_TRUE(testsupport::checkAsNobody([&] {
        return !writePropertyListToFile(Dictionary{{"A", 1}}, path);
    }));

    EXPECT_THAT(folder.entries(), IsEmpty());
}

}  // namespace
}  // namespace foundation
