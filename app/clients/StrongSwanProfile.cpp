#include "app/clients/StrongSwanProfile.h"

#include <cstdio>

namespace clients {

std::string jsonQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string strongSwanProfile(const ClientConnection& connection, std::string_view uuid,
                              std::string_view authorityBase64) {
    return "{\n  \"uuid\": " + jsonQuoted(uuid) + ",\n  \"name\": " + jsonQuoted(connection.name) +
           ",\n  \"type\": \"ikev2-eap\",\n  \"remote\": {\n    \"addr\": " +
           jsonQuoted(connection.serverAddress) +
           ",\n    \"id\": " + jsonQuoted(connection.serverAddress) +
           ",\n    \"cert\": " + jsonQuoted(authorityBase64) +
           "\n  },\n  \"local\": {\n    \"eap_id\": " + jsonQuoted(connection.account) +
           "\n  }\n}\n";
}

}  // namespace clients
