// Window controls without a screen, for tests: they keep their state and record what they show.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/toolkit/Button.h"
#include "app/toolkit/ImageView.h"
#include "app/toolkit/TextField.h"
#include "app/toolkit/Window.h"

namespace toolkit {

template <class Interface>
class HeadlessField final : public Interface {
  public:
    std::string stringValue() const override { return text_; }
    void setStringValue(const std::string& text) override { text_ = text; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

  private:
    std::string text_;
    bool enabled_ = true;
};

using HeadlessTextField = HeadlessField<TextField>;
using HeadlessSecureTextField = HeadlessField<SecureTextField>;

class HeadlessButton final : public Button {
  public:
    int state() const override { return state_; }
    void setState(int state) override { state_ = state; }

  private:
    int state_ = NSOffState;
};

class HeadlessImageView final : public ImageView {
  public:
    void setImageNamed(const std::string& name) override {
        shown_.push_back(name);
        if (observer_) observer_(name);
    }
    // Called with each picture as it is shown: what a test sees there is the state of the window
    // at that step.
    void onShow(std::function<void(const std::string& name)> observer) {
        observer_ = std::move(observer);
    }
    // The name of the picture shown now; empty before the first.
    std::string imageName() const { return shown_.empty() ? std::string() : shown_.back(); }
    const std::vector<std::string>& history() const { return shown_; }

  private:
    std::vector<std::string> shown_;
    std::function<void(const std::string&)> observer_;
};

class HeadlessWindow final : public Window {};

}  // namespace toolkit
