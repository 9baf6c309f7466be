// What pppd reads from a secrets file such as chap-secrets: its entries and their words, split,
// unquoted and unescaped by pppd's rules (pppd(8), "chap-secrets").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpnd {

// The words of one entry: client, server, secret, then any addresses.
using SecretsEntry = std::vector<std::string>;

// The rules: white space separates words; "#" where a word could start comments out the rest of
// the line; a double or single quote opens a quoted part, closed by the same quote, inside which
// white space (a line feed too) and "#" are ordinary; a backslash, quoted or not, escapes: \a \b
// \f \n \r \t, \s for a blank, up to three octal digits, \x and up to two hexadecimal digits, a
// backslash before a line feed joins the lines, before any other character that character itself.
// An entry begins with the first word of each line, and the file's first word. An empty quoted
// word at the very end of the text is no word.
std::vector<SecretsEntry> pppdSecretsEntries(std::string_view text);

}  // namespace vpnd
