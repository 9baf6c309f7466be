// An administrator dialog that answers from a script and remembers what it was shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/AdministratorPrompt.h"

namespace authtest {

class ScriptedPrompt final : public toolkit::AdministratorPrompt {
  public:
    // Each answer is what the user confirms next; nullopt presses Cancel. With no answer left the
    // user cancels.
    std::deque<std::optional<toolkit::AdministratorCredentials>> answers;

    int asks = 0;
    std::vector<std::string> messages;  // one for each time the dialog was shown
    std::vector<std::string> filledIn;  // the name it showed, each time
    std::vector<std::string> problems;  // shown before a new try

    bool ask(const std::string& message, const std::string& name, const Attempt& attempt) override {
        ++asks;
        messages.push_back(message);
        filledIn.push_back(name);
        while (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            if (!answer) return false;
            const auto problem = attempt(*answer);
            if (!problem) return true;
            problems.push_back(*problem);
        }
        return false;
    }
};

}  // namespace authtest
