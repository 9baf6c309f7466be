// Where a line stands in the log across its files: a later file, or further on in one file, is
// newer.
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>

namespace serverlog {

struct LogPosition {
    std::uint64_t file = 0;  // counts up with each file the log is followed into
    off_t offset = 0;        // where the line begins in its file

    auto operator<=>(const LogPosition&) const = default;
};

}  // namespace serverlog
