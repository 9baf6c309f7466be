// Alert panels and a browser without a screen, for tests: scripted answers, recorded calls.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/AlertPanel.h"
#include "app/toolkit/Workspace.h"

namespace toolkit {

class HeadlessAlertPanel final : public AlertPanel {
  public:
    struct Alert {
        std::string title;
        std::string message;
        std::optional<std::string> defaultButton;
        std::optional<std::string> alternateButton;
        std::optional<std::string> otherButton;
    };

    // The answers given to the coming alerts, in order; once they run out, the default button.
    void scriptAnswers(std::initializer_list<int> answers) { answers_.assign(answers); }

    // Called with each alert as it is shown, before it is answered: what a test sees there is the
    // state of the program while the alert holds it.
    void onShow(std::function<void(const Alert&)> observer) { observer_ = std::move(observer); }

    int runAlertPanel(const std::string& title, const std::string& message,
                      const std::optional<std::string>& defaultButton,
                      const std::optional<std::string>& alternateButton,
                      const std::optional<std::string>& otherButton) override {
        shown_.push_back({title, message, defaultButton, alternateButton, otherButton});
        if (observer_) observer_(shown_.back());
        if (answers_.empty()) return NSAlertDefaultReturn;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    const std::vector<Alert>& shown() const { return shown_; }

  private:
    std::deque<int> answers_;
    std::vector<Alert> shown_;
    std::function<void(const Alert&)> observer_;
};

class HeadlessWorkspace final : public Workspace {
  public:
    bool openURL(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

}  // namespace toolkit
