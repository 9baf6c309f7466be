#include "machine/vpnd/DnsName.h"

#include <string>

#include "machine/vpnd/AddressPlan.h"

namespace vpnd {

bool isDnsName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '.') return false;
    }
    return !parseIPv4(std::string(name));
}

}  // namespace vpnd
