/*
 * Answers existence with stat, so any failure of stat counts as absent.
 */
#include "foundation/FileManager.h"

#include <sys/stat.h>

namespace foundation {

bool fileExistsAtPath(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace foundation
