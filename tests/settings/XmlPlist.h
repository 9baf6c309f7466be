// Property-list documents written out by hand for the tests.
#pragma once

#include <string>

namespace settings_test {

// An XML property list whose root element is `root`.
inline std::string xmlPlist(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           root + "</plist>\n";
}

}  // namespace settings_test
