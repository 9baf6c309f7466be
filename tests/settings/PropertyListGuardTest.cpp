// Hostile property lists are refused before libplist can abort, hang or run out of stack on them,
// and ordinary ones still read.
#include <gtest/gtest.h>

#include "tests/settings/XmlPlist.h"

#include "foundation/PropertyList.h"

namespace settings_test {
namespace {

using foundation::dictionaryFromPropertyList;
using foundation::PlistValue;

std::string bigEndian(std::uint64_t value, unsigned width) {
    std::string bytes(width, '\0');
    for (unsigned i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// Two-byte object references, as in "\xa1" + ref(1).
std::string ref(std::uint64_t index) { return bigEndian(index, 2); }

// A binary property list of the given encoded objects, object 0 the root, with two-byte offsets
// and references.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string body = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        offsets += bigEndian(body.size(), 2);
        body += object;
    }
    const std::size_t tableOffset = body.size();
    return body + offsets + std::string(6, '\0') + '\x02' + '\x02' + bigEndian(objects.size(), 8) +
           bigEndian(0, 8) + bigEndian(tableOffset, 8);
}

// A dictionary whose one key holds `depth` arrays, each inside the one before.
std::string xmlNestedArrays(int depth) {
    std::string arrays;
    for (int level = 0; level < depth; ++level) arrays += "<array>";
    for (int level = 0; level < depth; ++level) arrays += "</array>";
    return xmlPlist("<dict><key>k</key>" + arrays + "</dict>");
}

// A dictionary { k: [[[ ... ]]] } of `depth` arrays in binary form.
std::string binaryNestedArrays(int depth) {
    std::vector<std::string> objects{"\xd1" + ref(1) + ref(2), "\x51k"};
    for (int level = 0; level < depth - 1; ++level) {
        objects.push_back("\xa1" + ref(objects.size() + 1));
    }
    objects.push_back("\xa0");
    return binaryPlist(objects);
}

struct HostileCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

class HostilePropertyListTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePropertyListTest, IsRefused) {
    EXPECT_EQ(dictionaryFromPropertyList(GetParam().bytes), std::nullopt);
}

// Object i is the array [i + 1, i + 1]: 41 objects that libplist would expand to 2^41 nodes.
std::string exponentialTree() {
    std::vector<std::string> objects;
    for (int level = 0; level < 40; ++level) {
        objects.push_back("\xa2" + ref(level + 1) + ref(level + 1));
    }
    objects.push_back("\x50");
    objects.front() = "\xd1" + ref(40) + ref(1);  // a dictionary at the root
    return binaryPlist(objects);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostilePropertyListTest,
    ::testing::Values(
        HostileCase{"SharedObjectsExpandingExponentially", exponentialTree()},
        HostileCase{"Cycle", binaryPlist({"\xd1" + ref(1) + ref(2), "\x51k", "\xa1" + ref(2)})},
        HostileCase{"NulInAsciiKey",
                    binaryPlist({"\xd1" + ref(1) + ref(2), std::string("\x53k\0y", 4), "\x51v"})},
        HostileCase{"NulInUtf16Value", binaryPlist({"\xd1" + ref(1) + ref(2), "\x51k",
                                                    std::string("\x62\0a\0\0", 5)})},
        HostileCase{"ReferenceOutOfRange", binaryPlist({"\xd1" + ref(1) + ref(9), "\x51k"})},
        HostileCase{"CountBeyondTheObjects", binaryPlist({"\xdf\x11\xff\xff" + ref(1), "\x51k"})},
        HostileCase{"TrailerOutsideTheFile", std::string("bplist00") + std::string(32, '\xff')},
        HostileCase{"NulInXml", xmlPlist(std::string("<dict><key>k\0</key><string/></dict>", 35))},
        HostileCase{"XmlNestedTooDeep", xmlNestedArrays(100)},
        HostileCase{"BinaryNestedTooDeep", binaryNestedArrays(100)},
        HostileCase{"XmlNestedFourThousandDeep", xmlNestedArrays(4000)},
        HostileCase{"TooLarge", xmlPlist("<dict><key>k</key><string>" +
                                         std::string(64 * 1024, 'x') + "</string></dict>")}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(OrdinaryPropertyListTest, SharedObjectsAndModerateNestingStillRead) {
    // Both values refer to one string object, as binary writers do with equal values.
    const auto shared =
        dictionaryFromPropertyList(binaryPlist({"\xd2" + ref(1) + ref(2) + ref(3) + ref(3),
                                                "\x51"
                                                "a",
                                                "\x51"
                                                "b",
                                                "\x53"
                                                "vpn"}));
    EXPECT_EQ(shared, (PlistValue::Dictionary{{"a", "vpn"}, {"b", "vpn"}}));

    EXPECT_TRUE(dictionaryFromPropertyList(xmlNestedArrays(60)).has_value());
    EXPECT_TRUE(dictionaryFromPropertyList(binaryNestedArrays(60)).has_value());
}

}  // namespace
}  // namespace settings_test
