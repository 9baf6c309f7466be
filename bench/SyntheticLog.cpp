#include "bench/SyntheticLog.h"

#include <fstream>

namespace bench {

void appendSyntheticLog(const std::string& path, std::size_t bytes) {
    std::ofstream log(path, std::ios::binary | std::ios::app);
    std::size_t written = 0;
    for (int i = 0; written < bytes; ++i) {
        std::string line = "2026-12-18 18:04:05 vpnd[42]: ";
        if (i % 500 == 0) {
            line += std::string("session ") + (i % 1000 == 0 ? "up" : "down") + ": interface=ppp" +
                    std::to_string(i % 7) +
                    " service=L2TP client=192.0.2.10 address=10.0.0.20 account=\"alice\"";
        } else {
            line += "charon: 05[IKE] received packet: from 192.0.2.10[500] to 10.0.0.1[500] (" +
                    std::to_string(i) + " bytes)";
        }
        line += '\n';
        log << line;
        written += line.size();
    }
}

}  // namespace bench
