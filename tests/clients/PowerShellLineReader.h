// A reader of PowerShell command lines by PowerShell's own rules for single-quoted strings, for
// the tests of the lines the sheet hands out.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace clients {

// A command line as PowerShell splits it: the command name, each parameter's name and its one
// value (a bare word, a single-quoted string, or a list of them that commas join, read as its
// items each on a line), and the switches.
struct ReadLine {
    std::string command;
    std::map<std::string, std::string> values;
    std::vector<std::string> switches;
};

// PowerShell's single quotes: the apostrophe and U+2018, U+2019, U+201A, U+201B, in UTF-8.
inline std::size_t singleQuoteAt(const std::string& text, std::size_t at) {
    static const std::array<std::string, 5> quotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    for (const std::string& quote : quotes) {
        if (text.compare(at, quote.size(), quote) == 0) return quote.size();
    }
    return 0;
}

// A single-quoted string from `at` (a quote): inside it, two quotes in a row stand for the second
// of them, and a lone quote ends it. nullopt when it does not end, or is not followed by a blank,
// a comma, a semicolon or the end of the line.
inline std::optional<std::string> readQuoted(const std::string& line, std::size_t& at) {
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
            if (at < line.size() && line[at] != ' ' && line[at] != ',' && line[at] != ';') {
                return std::nullopt;
            }
            return value;
        }
        value += line.substr(at + quote, next);
        at += quote + next;
    }
    return std::nullopt;
}

inline std::optional<ReadLine> readPowerShellLine(const std::string& line) {
    ReadLine read;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (singleQuoteAt(line, at) != 0) {
            auto value = readQuoted(line, at);
            while (value && at < line.size() && line[at] == ',') {
                ++at;
                if (singleQuoteAt(line, at) == 0) return std::nullopt;
                const auto item = readQuoted(line, at);
                value = item ? std::optional(*value + "\n" + *item) : std::nullopt;
            }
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

// The statements of a line that ";" followed by a blank separates outside quoted strings, each
// read as above; nullopt when one cannot be read.
inline std::optional<std::vector<ReadLine>> readPowerShellStatements(const std::string& line) {
    std::vector<ReadLine> statements;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at <= line.size()) {
        if (at < line.size() && singleQuoteAt(line, at) != 0) {
            if (!readQuoted(line, at)) return std::nullopt;
            continue;
        }
        if (at == line.size() || line.compare(at, 2, "; ") == 0) {
            const auto statement = readPowerShellLine(line.substr(start, at - start));
            if (!statement) return std::nullopt;
            statements.push_back(*statement);
            start = at + 2;
            at = start;
            continue;
        }
        ++at;
    }
    return statements;
}

}  // namespace clients
