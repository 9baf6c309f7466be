// The window's actions one at a time, whatever sends them.
#pragma once

#include <functional>
#include <memory>

#include "app/toolkit/qt/QtWindowLayout.h"

namespace toolkit {

// Lets one action run at a time among all that pass through it.
class ActionGate {
  public:
    // Runs `action` unless another one waits or runs; false when it was dropped.
    bool run(const std::function<void()>& action);

  private:
    bool running_ = false;
};

// The same actions, each of which is dropped when it is sent while another one of `gate` waits or
// runs. An action serves the event loop from its dialogs, alerts and command waits, and there a
// click, a key, a menu choice or an assistive technology's action could otherwise start a second
// one.
ActionTable oneActionAtATime(const ActionTable& actions,
                             std::shared_ptr<ActionGate> gate = std::make_shared<ActionGate>());

}  // namespace toolkit
