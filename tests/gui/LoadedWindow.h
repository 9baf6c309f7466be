// The window layout of the bundle loaded over a controller with test services, for the tests of
// its controls.
#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/toolkit/qt/QtWindowLayout.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ControllerHarness.h"

namespace guitest {

// Every action the application binds, each recorded with its sender when a control sends it.
struct SentAction {
    std::string action;
    toolkit::Sender sender;
    bool operator==(const SentAction&) const = default;
};

// The bundle's window layout loaded over a controller; its actions are recorded, not run.
class LoadedWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        toolkit::ActionTable actions;
        for (const char* name : {"startupItem", "useWABAction", "saveConfig", "loadConfig",
                                 "terminate", "setUpClient", "showServerLog"}) {
            actions[name] = [this, name](toolkit::Sender sender) {
                sent.push_back({name, sender});
            };
        }
        // The checkbox's state as its action sees it.
        actions["useWABAction"] = [this](toolkit::Sender sender) {
            sent.push_back({"useWABAction", sender});
            checkboxStateInAction.push_back(controller.useWABButton->state());
        };
        layout = toolkit::QtWindowLayout::load(services.bundle.pathForResource("MainWindow.ui"),
                                               services.bundle.resourcePath(), actions);
        layout->connect(controller);
    }

    template <class Widget>
    Widget& control(const char* name) {
        auto* widget = window().findChild<Widget*>(name);
        if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    QMainWindow& window() { return layout->window.widget(); }

    exec::RecordingAuthorization authorization;
    testsupport::ServiceDoubles services{authorization, QUILLON_BUNDLE_CONTENTS};
    VPN_VantorelAppDelegate controller{services.services()};
    std::unique_ptr<toolkit::QtWindowLayout> layout;
    std::vector<SentAction> sent;
    std::vector<int> checkboxStateInAction;
};

}  // namespace guitest
