// Text read from the log as the window shows it: whatever could break a line, hide text or turn
// its direction is shown as the log's octal escapes instead.
#pragma once

#include <string>
#include <string_view>

namespace serverlog {

// `text` with every byte of these written as a backslash and three octal digits: control
// characters (C0, DEL and C1), the line and paragraph separators, the bidirectional marks,
// embeddings, overrides and isolates, and bytes that are not UTF-8.
std::string shownText(std::string_view text);

}  // namespace serverlog
