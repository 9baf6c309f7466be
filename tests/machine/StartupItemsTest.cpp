// Finding, ordering and starting startup items in a folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "foundation/FileContents.h"
#include "foundation/PropertyList.h"
#include "foundation/SystemLog.h"
#include "machine/startup-items/StartItems.h"
#include "machine/startup-items/StartOrder.h"
#include "machine/startup-items/StartupItems.h"
#include "tests/machine/ServerFiles.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using foundation::PlistValue;
using startup::StartupItem;
using testing::ElementsAre;
using testing::IsEmpty;

class StartupItemsTest : public testing::Test {
  protected:
    // An item folder; with `script`, its script (mode `mode`); with `parameters`, its
    // StartupParameters.plist.
    std::string addItem(const std::string& name, const std::optional<std::string>& script,
                        mode_t mode = 0755,
                        const std::optional<PlistValue::Dictionary>& parameters = std::nullopt) {
        const std::string item = folder + "/" + name;
        std::filesystem::create_directory(item);
        if (script) {
            writeFile(item + "/" + name, *script);
            ::chmod((item + "/" + name).c_str(), mode);
        }
        if (parameters) {
            foundation::writePropertyListToFile(*parameters, item + "/StartupParameters.plist");
        }
        return item + "/" + name;
    }

    // A script that notes its name and argument in the test's record, then exits with `status`.
    std::string recordingScript(const std::string& name, int status = 0) const {
        return "#!/bin/sh\necho \"" + name + " $*\" >> '" + record + "'\nexit " +
               std::to_string(status) + "\n";
    }

    std::string recorded() const { return foundation::contentsOfFile(record).value_or(""); }

    testsupport::TemporaryFolder scratch;
    const std::string folder = scratch / "StartupItems";
    const std::string record = scratch / "record";

    StartupItemsTest() { std::filesystem::create_directory(folder); }
};

TEST_F(StartupItemsTest, FindsEachItemFolderWithItsScriptAndParameters) {
    addItem("VPN", "#!/bin/sh\n", 0755,
            PlistValue::Dictionary{{"Provides", PlistValue::Array{"VPN"}},
                                   {"Requires", PlistValue::Array{"Network", 3}}});
    addItem("Apache", std::nullopt);
    addItem(".hidden", "#!/bin/sh\n");
    writeFile(folder + "/README", "not an item");

    EXPECT_THAT(startup::installedStartupItems(folder),
                ElementsAre(StartupItem{"Apache", folder + "/Apache/Apache", {}, {}},
                            StartupItem{"VPN", folder + "/VPN/VPN", {"VPN"}, {"Network"}}));
    EXPECT_THAT(startup::installedStartupItems(scratch / "missing"), IsEmpty());
}

TEST_F(StartupItemsTest, StartsEveryItemInOrderWhateverTheOthersDo) {
    addItem("Aaa", recordingScript("Aaa"), 0755,
            PlistValue::Dictionary{{"Requires", PlistValue::Array{"Zed"}}});
    addItem("Bad", recordingScript("Bad", 3));
    addItem("Empty", std::nullopt);
    addItem("Plain", recordingScript("Plain"), 0644);
    addItem("Zzz", recordingScript("Zzz"), 0755,
            PlistValue::Dictionary{{"Provides", PlistValue::Array{"Zed"}}});

    std::vector<std::string> log;
    const foundation::ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(startup::startInstalledItems(folder), 3);

    EXPECT_EQ(recorded(), "Bad start\nZzz start\nAaa start\n");
    EXPECT_THAT(
        log, ElementsAre(
                 "Starting Bad: " + folder + "/Bad/Bad start", "Bad failed: exit status 3",
                 "Starting Empty: " + folder + "/Empty/Empty start",
                 "Empty failed: cannot run " + folder + "/Empty/Empty: No such file or directory",
                 "Starting Plain: " + folder + "/Plain/Plain start",
                 "Plain failed: cannot run " + folder + "/Plain/Plain: Permission denied",
                 "Starting Zzz: " + folder + "/Zzz/Zzz start", "Zzz started",
                 "Starting Aaa: " + folder + "/Aaa/Aaa start", "Aaa started"));
}

TEST_F(StartupItemsTest, ReportsAScriptKilledBySignal) {
    const StartupItem item{"Killed", addItem("Killed", "#!/bin/sh\nkill -9 $$\n"), {}, {}};
    std::vector<std::string> log;
    const foundation::ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
    EXPECT_FALSE(startup::startItem(item));
    EXPECT_THAT(log, ElementsAre(testing::_, "Killed failed: killed by signal 9"));
}

// An item that someone other than root could have changed is refused and logged, and its script
// is not run: the attack is an item installed under umask 000, then replaced by a plain user.
struct Untrusted {
    const char* name;
    std::function<void(const std::string& item)> loosen;  // given the item's folder
    std::string why;                                      // after the item's folder path
};

void PrintTo(const Untrusted& untrusted, std::ostream* out) { *out << untrusted.name; }

class UntrustedItemTest : public StartupItemsTest, public testing::WithParamInterface<Untrusted> {};

TEST_P(UntrustedItemTest, IsRefusedAndNotRun) {
    const std::string script =
        addItem("VPN", recordingScript("VPN"), 0755,
                PlistValue::Dictionary{{"Provides", PlistValue::Array{"VPN"}}});
    const std::string item = folder + "/VPN";
    GetParam().loosen(item);

    std::vector<std::string> log;
    const foundation::ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(startup::startInstalledItems(folder), 1);

    EXPECT_EQ(recorded(), "");
    EXPECT_THAT(log, ElementsAre("VPN refused: " + item + GetParam().why));
}

void chownToNobody(const std::string& path) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
}

INSTANTIATE_TEST_SUITE_P(
    StartupItemsTest, UntrustedItemTest,
    testing::Values(
        Untrusted{"InstalledUnderUmask000",
                  [](const std::string& item) {
                      // What "/bin/mkdir" and "/bin/cp -f" leave when root inherits umask 000.
                      ::chmod(item.c_str(), 0777);
                      ::chmod((item + "/VPN").c_str(), 0777);
                      ::chmod((item + "/StartupParameters.plist").c_str(), 0666);
                  },
                  " is writable by group or others"},
        Untrusted{"ScriptWritableByItsGroup",
                  [](const std::string& item) { ::chmod((item + "/VPN").c_str(), 0775); },
                  "/VPN is writable by group or others"},
        Untrusted{"ParametersOwnedByAPlainUser",
                  [](const std::string& item) { chownToNobody(item + "/StartupParameters.plist"); },
                  "/StartupParameters.plist is not owned by root"},
        Untrusted{"FolderOwnedByAPlainUser", [](const std::string& item) { chownToNobody(item); },
                  " is not owned by root"},
        Untrusted{"ScriptReplacedByALink",
                  [](const std::string& item) {
                      std::filesystem::rename(item + "/VPN", item + "/real");
                      std::filesystem::create_symlink("real", item + "/VPN");
                  },
                  "/VPN is a symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Ordering {
    const char* name;
    std::vector<StartupItem> items;  // in the order of their names
    std::vector<std::string> order;  // the names in start order
};

void PrintTo(const Ordering& ordering, std::ostream* out) { *out << ordering.name; }

StartupItem item(const char* name, std::vector<std::string> provided,
                 std::vector<std::string> required) {
    return {name, std::string(name) + "/" + name, std::move(provided), std::move(required)};
}

class StartOrderTest : public testing::TestWithParam<Ordering> {};

TEST_P(StartOrderTest, PutsProvidersFirst) {
    std::vector<std::string> names;
    for (const StartupItem& started : startup::startOrder(GetParam().items)) {
        names.push_back(started.name);
    }
    EXPECT_EQ(names, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    StartupItemsTest, StartOrderTest,
    testing::Values(
        Ordering{"NoRequirements", {item("A", {}, {}), item("B", {}, {})}, {"A", "B"}},
        Ordering{"RequirementOfALaterItem",
                 {item("A", {}, {"Web"}), item("B", {"Web"}, {}), item("C", {}, {})},
                 {"B", "A", "C"}},
        Ordering{"RequirementNoItemProvides",
                 {item("A", {"VPN"}, {"Network"}), item("B", {}, {})},
                 {"A", "B"}},
        Ordering{"Chain",
                 {item("A", {}, {"b"}), item("B", {"b"}, {"c"}), item("C", {"c"}, {})},
                 {"C", "B", "A"}},
        Ordering{"Circle",
                 {item("A", {"a"}, {"b"}), item("B", {"b"}, {"a"}), item("C", {}, {"a"})},
                 {"A", "B", "C"}},
        Ordering{
            "RequiresWhatItProvides", {item("A", {"a"}, {"a"}), item("B", {}, {})}, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine_test
