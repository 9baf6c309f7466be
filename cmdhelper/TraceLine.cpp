#include "cmdhelper/TraceLine.h"

#include <string>

#include "foundation/SystemLog.h"

namespace cmdhelper {

void writeTraceLine(std::string_view methodName, std::string_view message,
                    std::source_location where) {
    const std::string_view path = where.file_name();
    const std::string_view fileName = path.substr(path.find_last_of('/') + 1);
    std::string line = "<";
    line += fileName;
    line += ':';
    line += methodName;
    line += ":(";
    line += std::to_string(where.line());
    line += ")> ";
    line += message;
    line += " \t";
    foundation::systemLog(line);
}

}  // namespace cmdhelper
