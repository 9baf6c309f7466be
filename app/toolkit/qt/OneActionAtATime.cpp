#include "app/toolkit/qt/OneActionAtATime.h"

#include <memory>

namespace toolkit {

ActionTable oneActionAtATime(const ActionTable& actions) {
    const auto running = std::make_shared<bool>(false);
    ActionTable exclusive;
    for (const auto& [name, action] : actions) {
        exclusive.emplace(name, [running, action](Sender sender) {
            if (*running) return;
            *running = true;
            action(sender);
            *running = false;
        });
    }
    return exclusive;
}

}  // namespace toolkit
