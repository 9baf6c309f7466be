// The window's actions one at a time: one sent while another runs, as from the event loop an
// action's dialog serves, is dropped, and the next one after it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/qt/OneActionAtATime.h"

namespace {

using ::testing::ElementsAre;

TEST(OneActionAtATime, AnActionSentWhileAnotherRunsIsDroppedAndTheNextOneRuns) {
    std::vector<std::string> ran;
    toolkit::ActionTable exclusive;
    const toolkit::ActionTable actions{
        {"saveConfig",
         [&](toolkit::Sender) {
             ran.emplace_back("save begins");
             // A screen reader presses the switch, and Save again, while Save's dialog is up.
             exclusive.at("startupItem")(nullptr);
             exclusive.at("saveConfig")(nullptr);
             ran.emplace_back("save ends");
         }},
        {"startupItem", [&](toolkit::Sender) { ran.emplace_back("switch"); }},
    };
    exclusive = toolkit::oneActionAtATime(actions);

    exclusive.at("saveConfig")(nullptr);
    exclusive.at("startupItem")(nullptr);

    EXPECT_THAT(ran, ElementsAre("save begins", "save ends", "switch"));
}

// The set-up sheet's administrator action shares the window's gate: sent while a window action
// runs, it is dropped, and the window's actions are dropped while it runs.
TEST(OneActionAtATime, AnActionOutsideTheTableSharesItsGate) {
    const auto gate = std::make_shared<toolkit::ActionGate>();
    std::vector<std::string> ran;
    const toolkit::ActionTable exclusive = toolkit::oneActionAtATime(
        {{"startupItem",
          [&](toolkit::Sender) {
              ran.emplace_back("switch");
              EXPECT_FALSE(gate->run([&] { ran.emplace_back("sheet inside the switch"); }));
          }}},
        gate);

    exclusive.at("startupItem")(nullptr);
    EXPECT_TRUE(gate->run([&] {
        ran.emplace_back("sheet");
        exclusive.at("startupItem")(nullptr);
    }));

    EXPECT_THAT(ran, ElementsAre("switch", "sheet"));
}

}  // namespace
