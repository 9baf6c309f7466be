#include "machine/vpnd/LiveSessions.h"

#include <cstdio>
#include <fstream>
#include <string_view>

namespace vpnd {

namespace {

constexpr std::string_view kUp = "session up: ";
constexpr std::string_view kDown = "session down: ";

// "interface=ppp0" from the fields that follow the event.
std::string interfaceOf(std::string_view fields) {
    return std::string(fields.substr(0, fields.find(' ')));
}

}  // namespace

void LiveSessions::note(const std::string& line) {
    const std::string_view text = line;
    if (text.starts_with(kUp)) {
        const std::string_view fields = text.substr(kUp.size());
        upByInterface_[interfaceOf(fields)] = fields;
    } else if (text.starts_with(kDown)) {
        upByInterface_.erase(interfaceOf(text.substr(kDown.size())));
    }
}

std::vector<std::string> LiveSessions::downLines() const {
    std::vector<std::string> lines;
    for (const auto& [interface, fields] : upByInterface_) {
        lines.push_back(std::string(kDown) + fields);
    }
    return lines;
}

void LiveSessions::keepIn(const std::string& path) const {
    const std::string next = path + ".next";
    {
        std::ofstream file(next, std::ios::trunc);
        for (const std::string& line : downLines()) file << line << '\n';
    }
    std::rename(next.c_str(), path.c_str());
}

std::vector<std::string> LiveSessions::keptIn(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(kDown)) lines.push_back(line);
    }
    return lines;
}

}  // namespace vpnd
