// The PowerShell line, read back by a reader that follows PowerShell's rules for single-quoted
// strings, gives the typed texts back exactly.
#include "app/clients/WindowsSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "tests/clients/HostileTexts.h"

namespace clients {
namespace {

// A command line as PowerShell splits it: the command name, each parameter's name and its one
// value (a bare word or a single-quoted string), and the switches.
struct ReadLine {
    std::string command;
    std::map<std::string, std::string> values;
    std::vector<std::string> switches;
};

// PowerShell's single quotes: the apostrophe and U+2018, U+2019, U+201A, U+201B, in UTF-8.
std::size_t singleQuoteAt(const std::string& text, std::size_t at) {
    static const std::array<std::string, 5> quotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    for (const std::string& quote : quotes) {
        if (text.compare(at, quote.size(), quote) == 0) return quote.size();
    }
    return 0;
}

// A single-quoted string from `at` (a quote): inside it, two quotes in a row stand for the second
// of them, and a lone quote ends it. nullopt when it does not end, or is not followed by a blank
// or the end of the line.
std::optional<std::string> readQuoted(const std::string& line, std::size_t& at) {
    at += singleQuoteAt(line, at);
    std::string value;
    while (at < line.size()) {
        const std::size_t quote = singleQuoteAt(line, at);
        if (quote == 0) {
            value += line[at++];
            continue;
        }
        const std::size_t next = singleQuoteAt(line, at + quote);
        if (next == 0) {
            at += quote;
            if (at < line.size() && line[at] != ' ') return std::nullopt;
            return value;
        }
        value += line.substr(at + quote, next);
        at += quote + next;
    }
    return std::nullopt;
}

std::optional<ReadLine> readPowerShellLine(const std::string& line) {
    ReadLine read;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (singleQuoteAt(line, at) != 0) {
            const auto value = readQuoted(line, at);
            if (!value) return std::nullopt;
            words.push_back(*value);
            quoted.push_back(true);
        } else {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            quoted.push_back(false);
            at = end;
        }
    }
    if (words.empty() || quoted[0]) return std::nullopt;
    read.command = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (quoted[i] || !words[i].starts_with('-')) return std::nullopt;
        const bool hasValue =
            i + 1 < words.size() && (quoted[i + 1] || !words[i + 1].starts_with('-'));
        if (hasValue) {
            read.values[words[i]] = words[i + 1];
            ++i;
        } else {
            read.switches.push_back(words[i]);
        }
    }
    return read;
}

class HostileLine : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(HostileLine, ReadsBackTheTypedTextsAndTheFixedParameters) {
    const ClientConnection& connection = GetParam().connection;

    const auto read = readPowerShellLine(addVpnConnectionLine(connection));

    ASSERT_TRUE(read.has_value()) << addVpnConnectionLine(connection);
    EXPECT_EQ(read->command, "Add-VpnConnection");
    const std::map<std::string, std::string> expected{
        {"-Name", connection.name},
        {"-ServerAddress", connection.serverAddress},
        {"-TunnelType", "L2tp"},
        {"-L2tpPsk", connection.sharedSecret},
        {"-AuthenticationMethod", "MSChapv2"},
        {"-EncryptionLevel", "Required"},
    };
    EXPECT_EQ(read->values, expected);
    EXPECT_THAT(read->switches, testing::ElementsAre("-Force", "-RememberCredential"));
}

INSTANTIATE_TEST_SUITE_P(WindowsSetup, HostileLine,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each kind of quote, alone, in runs and at the edges: a quoted text reads back as itself, and
// leaves nothing of itself outside the quotes.
TEST(WindowsSetup, EveryKindOfSingleQuoteIsKeptInsideTheString) {
    for (const std::string quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
        for (const std::string& text :
             {quote, quote + quote, "a" + quote, quote + "b", "a" + quote + " -Force " + quote}) {
            const std::string line = "X -V " + powerShellQuoted(text);
            const auto read = readPowerShellLine(line);
            ASSERT_TRUE(read.has_value()) << line;
            EXPECT_EQ(read->values, (std::map<std::string, std::string>{{"-V", text}})) << line;
            EXPECT_TRUE(read->switches.empty()) << line;
        }
    }
}

// The reader is strict enough to catch a string that was quoted by the shell's rules.
TEST(WindowsSetup, TheReaderRejectsAStringQuotedOnlyForTheApostrophe) {
    EXPECT_FALSE(readPowerShellLine("X -V 'it\u2019s'").has_value());
    EXPECT_TRUE(readPowerShellLine("X -V 'it\u2019\u2019s'").has_value());
}

}  // namespace
}  // namespace clients
