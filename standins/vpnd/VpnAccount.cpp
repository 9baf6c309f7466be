#include "standins/vpnd/VpnAccount.h"

#include <sstream>

#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "standins/vpnd/ConfigurationError.h"
#include "standins/vpnd/KeyPathReader.h"

namespace vpnd {

namespace {

// A CHAP secrets line begins with its client, the user name, followed by blank space. The user
// name is matched as a whole prefix, since the account files allow blanks inside it.
bool hasChapEntryFor(const std::string& secrets, const std::string& user) {
    std::istringstream lines(secrets);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > user.size() && line.starts_with(user) &&
            (line[user.size()] == ' ' || line[user.size()] == '\t')) {
            return true;
        }
    }
    return false;
}

std::string chapSecrets(const std::string& file) {
    if (!foundation::fileExistsAtPath(file)) throw ConfigurationError(file + ": no such file");
    auto secrets = foundation::contentsOfFile(file);
    if (!secrets) throw ConfigurationError(file + ": cannot be read");
    return std::move(*secrets);
}

}  // namespace

std::string vpnAccountName(const std::string& usersFile, const std::string& chapSecretsFile) {
    const auto users = KeyPathReader::readRoot(usersFile);
    const KeyPathReader reader(users, usersFile);
    const std::string user = reader.nonEmptyString({"User"});
    reader.nonEmptyString({"Password"});
    if (!hasChapEntryFor(chapSecrets(chapSecretsFile), user)) {
        throw ConfigurationError(chapSecretsFile + ": no entry for the account \"" + user + "\"");
    }
    return user;
}

}  // namespace vpnd
