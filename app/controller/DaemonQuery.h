// The shell line that lists the process ids of every process whose line mentions "vpnd".
#pragma once

// One id and a line feed per matching process; the empty string when the daemon does not run.
inline constexpr const char* kDaemonQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";
