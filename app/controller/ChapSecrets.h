// The line of pppd's CHAP secrets file that grants the VPN account: "user * password *".
#pragma once

#include <string>
#include <string_view>

// The text as one word of pppd's secrets files, read back by pppd as exactly that text. A text
// made only of characters that mean nothing to pppd's word reader stands as it is; one that holds
// white space, a quote, a backslash, "#" or another control character, and the empty text, is
// written between double quotes, with a backslash before each double quote and backslash and
// each control character as a three-digit octal escape.
std::string chapSecretsWord(std::string_view text);

// Client, any server, secret, any address; no line feed follows.
std::string chapSecretsLine(std::string_view user, std::string_view password);
