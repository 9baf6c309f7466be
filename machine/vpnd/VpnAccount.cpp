#include "machine/vpnd/VpnAccount.h"

#include <algorithm>

#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "machine/vpnd/ConfigurationError.h"
#include "machine/vpnd/KeyPathReader.h"
#include "machine/vpnd/PppdSecretsWords.h"

namespace vpnd {

namespace {

// pppd takes an entry for the user when its first word, the client, is the user name exactly.
bool hasChapEntryFor(const std::string& secrets, const std::string& user) {
    const auto entries = pppdSecretsEntries(secrets);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const SecretsEntry& entry) { return entry.front() == user; });
}

std::string chapSecrets(const std::string& file) {
    if (!foundation::fileExistsAtPath(file)) throw ConfigurationError(file + ": no such file");
    auto secrets = foundation::contentsOfFile(file);
    if (!secrets) throw ConfigurationError(file + ": cannot be read");
    return std::move(*secrets);
}

}  // namespace

VpnAccount vpnAccount(const std::string& usersFile, const std::string& chapSecretsFile) {
    const auto users = KeyPathReader::readRoot(usersFile);
    const KeyPathReader reader(users, usersFile);
    VpnAccount account{reader.nonEmptyString({"User"}), reader.nonEmptyString({"Password"})};
    if (!hasChapEntryFor(chapSecrets(chapSecretsFile), account.name)) {
        throw ConfigurationError(chapSecretsFile + ": no entry for the account \"" + account.name +
                                 "\"");
    }
    return account;
}

}  // namespace vpnd
