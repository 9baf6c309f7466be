// The add-on archive as the build makes it: what it unpacks to, and the fixed entry attributes
// that make its bytes the same on every build.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "exec/ShellRunners.h"
#include "foundation/FileContents.h"
#include "tests/support/ControllerHarness.h"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::EndsWith;
using testing::StartsWith;

// Reads the built archive with the real tar: once as a listing, to check the order, owner, time
// and mode of its entries, and once unpacked into a scratch folder, to compare file contents with
// the source tree. Both paths come from the build.
const std::string kArchive = QUILLON_VPNDNS_ARCHIVE;
const fs::path kSourceTree = QUILLON_VPNDNS_SOURCE;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(VpndnsArchive, EntriesAreSortedWithTimeZeroAndOwnerZero) {
    // Numeric ids print as "0/0" whatever names the machine gives them.
    const auto listing = exec::runShellLineAsUser(
        "tar --list --verbose --numeric-owner --full-time --bzip2 --file " +
        exec::shellQuote(kArchive));
    ASSERT_TRUE(listing.has_value());

    std::vector<std::string> names;
    for (const std::string& entry : linesOf(*listing)) {
        // "-rw-r--r-- 0/0 352 1970-01-01 00:00:00 vpndns/var/named/db.home."
        std::istringstream fields(entry);
        std::string mode, owner, size, date, time, name;
        // The extraction skips runs of blanks, so the padding tar puts before the size does no
        // harm.
        fields >> mode >> owner >> size >> date >> time >> name;
        EXPECT_EQ(owner, "0/0") << entry;
        EXPECT_EQ(date + " " + time, "1970-01-01 00:00:00") << entry;
        // A first letter of "d" selects the folder pattern. Everything else must look like a plain
        // file, so a symbolic link ("l...") fails.
        EXPECT_EQ(mode, mode.front() == 'd' ? "drwxr-xr-x" : "-rw-r--r--") << entry;
        EXPECT_THAT(name, StartsWith("vpndns/"));
        names.push_back(name);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_THAT(names, Contains("vpndns/var/named/db.home."));
    EXPECT_THAT(names, Contains("vpndns/etc/named.conf"));
}

TEST(VpndnsArchive, UnpacksToTheSourceTreeWithAZoneEndingInALineFeed) {
    testsupport::TemporaryFolder scratch;
    // The runner returns output and no exit status, so "done" stands for tar's success.
    ASSERT_EQ(exec::runShellLineAsUser("tar -C " + exec::shellQuote(scratch.path()) + " -xjf " +
                                       exec::shellQuote(kArchive) + " && echo done"),
              "done\n");

    const fs::path unpacked = scratch / "vpndns";
    for (const auto& entry : fs::recursive_directory_iterator(kSourceTree)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), kSourceTree);
        // Optional values are compared, so a file that was not unpacked differs from its source
        // instead of stopping the test.
        EXPECT_EQ(foundation::contentsOfFile((unpacked / relative).string()),
                  foundation::contentsOfFile(entry.path().string()))
            << relative;
    }
    const auto zone = foundation::contentsOfFile((unpacked / "var/named/db.home.").string());
    ASSERT_TRUE(zone.has_value());
    // An install appends with ">>"; without this line feed the first record would join the zone's
    // last line.
    EXPECT_THAT(*zone, EndsWith("\n"));
}

}  // namespace
