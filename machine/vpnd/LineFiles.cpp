#include "machine/vpnd/LineFiles.h"

#include <fstream>

namespace vpnd {

std::optional<std::string> firstLineOf(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    return line;
}

bool writeLine(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text << '\n';
    return static_cast<bool>(file.flush());
}

}  // namespace vpnd
