// The saved server: the account and the shared secret from the files the main window saves.
#include "app/clients/SavedServer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/controller/RemoteAccessServers.h"
#include "app/controller/UsersPlist.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testsupport::TemporaryFolder;

TEST(SavedServer, ComesFromTheAccountFileAndTheRemoteAccessConfiguration) {
    TemporaryFolder folder;
    ASSERT_TRUE(foundation::writePropertyListToFile(usersPlistTree("alice \"a\"", "pä<ss>"),
                                                    folder / "users.plist"));
    RemoteAccessSettings settings{"10.0.0.20", "10.0.0.30", "8.8.8.8", "", "", "s&cret'"};
    ASSERT_TRUE(foundation::writePropertyListToFile(remoteAccessServersTree(settings),
                                                    folder / "servers.plist"));

    const SavedServer saved = readSavedServer(folder / "users.plist", folder / "servers.plist");

    EXPECT_EQ(saved.account, "alice \"a\"");
    EXPECT_EQ(saved.password, "pä<ss>");
    EXPECT_EQ(saved.sharedSecret, "s&cret'");
}

TEST(SavedServer, IsAbsentWhereAFileIsMissingOrNoPropertyList) {
    TemporaryFolder folder;
    std::ofstream(folder / "servers.plist") << "not a property list";

    const SavedServer saved = readSavedServer(folder / "missing.plist", folder / "servers.plist");

    EXPECT_EQ(saved.account, std::nullopt);
    EXPECT_EQ(saved.password, std::nullopt);
    EXPECT_EQ(saved.sharedSecret, std::nullopt);
}

}  // namespace
}  // namespace clients
