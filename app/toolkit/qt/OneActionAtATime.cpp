#include "app/toolkit/qt/OneActionAtATime.h"

namespace toolkit {

bool ActionGate::run(const std::function<void()>& action) {
    if (running_) return false;
    running_ = true;
    action();
    running_ = false;
    return true;
}

ActionTable oneActionAtATime(const ActionTable& actions, std::shared_ptr<ActionGate> gate) {
    ActionTable exclusive;
    for (const auto& [name, action] : actions) {
        exclusive.emplace(name, [gate, action](Sender sender) {
            gate->run([&action, sender] { action(sender); });
        });
    }
    return exclusive;
}

}  // namespace toolkit
