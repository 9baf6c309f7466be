#include "machine/startup-items/StartOrder.h"

#include <algorithm>

namespace startup {

namespace {

bool provides(const StartupItem& item, const std::string& service) {
    return std::find(item.providedServices.begin(), item.providedServices.end(), service) !=
           item.providedServices.end();
}

// True when none of the items still waiting provides any of `item`'s requirements.
bool mayStart(const StartupItem& item, const std::vector<StartupItem>& waiting) {
    return std::none_of(
        item.requiredServices.begin(), item.requiredServices.end(), [&](const std::string& need) {
            return std::any_of(waiting.begin(), waiting.end(), [&](const StartupItem& other) {
                return &other != &item && provides(other, need);
            });
        });
}

}  // namespace

std::vector<StartupItem> startOrder(std::vector<StartupItem> items) {
    std::vector<StartupItem> order;
    while (!items.empty()) {
        auto next = std::find_if(items.begin(), items.end(),
                                 [&](const StartupItem& item) { return mayStart(item, items); });
        if (next == items.end()) next = items.begin();  // a circle: break it in the given order
        order.push_back(std::move(*next));
        items.erase(next);
    }
    return order;
}

}  // namespace startup
