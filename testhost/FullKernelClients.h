// The form the guest's tests serve and the calls of their clients on a full kernel: an L2TP/IPSec,
// a PPTP and an IKEv2 client of the server in a sandbox machine, each in a namespace of its own.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/machine/ShellRun.h"
#include "tests/support/ServedVpn.h"

namespace testhost {

inline const std::string kSecret = "sh4red \"se#cret\" \xc3\xbc";
inline const std::string kUser = "roadwarrior";
inline const std::string kPassword = "pass word";
// Of 10.0.8.10 to 10.0.8.20 the server takes the first; PPTP the next four, L2TP the three after
// them, IKEv2 the last three.
inline constexpr const char* kServerEnd = "10.0.8.10";
inline constexpr const char* kFirstPptpAddress = "10.0.8.11";
inline constexpr const char* kFirstL2tpAddress = "10.0.8.15";

inline std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class FullKernelClientsTest : public testsupport::ServedVpnTest {
  protected:
    // Saves and starts the form with the account, the secret and a second DNS server, the client
    // joined by vpn-client.sh's `joinStep`.
    void serveTheForm(const std::string& joinStep) {
        auto form = testsupport::validSettingsForm();
        form.userName = kUser;
        form.passWord = kPassword;
        form.sharedSecret = kSecret;
        form.secondaryDNS = "10.0.8.2";
        serve(form, joinStep);
    }

    static machine_test::ShellRun connectL2tp(const std::string& password = kPassword) {
        return client("l2tp-ipsec", {testsupport::hexadecimal(kSecret), kUser, password},
                      std::chrono::seconds(150));
    }

    static machine_test::ShellRun connectPptp(const std::vector<std::string>& pppdOptions = {},
                                              const std::string& password = kPassword) {
        std::vector<std::string> arguments{kUser, password};
        arguments.insert(arguments.end(), pppdOptions.begin(), pppdOptions.end());
        return client("pptp-ppp", arguments, std::chrono::seconds(90));
    }

    // The client's PPP addresses, one a line.
    static std::string clientAddress() { return trimmed(client("address").output); }
};

}  // namespace testhost
