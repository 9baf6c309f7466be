// A log of vpnd's shape for the benchmarks: its children's chatter with a session going up and
// down now and then.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Appends about `bytes` of such lines to the file at `path`.
void appendSyntheticLog(const std::string& path, std::size_t bytes);

}  // namespace bench
