// The administrator dialog's conversation: which name is filled in, which names and passwords are
// checked, and how many tries there are.
#include "app/polkit-agent/Conversation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/auth/ScriptedPrompt.h"

namespace authtest {
namespace {

using polkitagent::ConversationOutcome;
using Credentials = toolkit::AdministratorCredentials;

const polkitagent::ConversationRequest kRequest{
    .message = "VPN Quillon wants to make changes.",
    .administrators = {"ada", "root"},
    .userName = "ada",
};

struct ConversationCase {
    const char* name;
    std::string userName;
    std::vector<std::optional<Credentials>> answers;
    ConversationOutcome outcome;
    std::string filledIn;
    std::vector<std::string> checked;  // "name:password" handed to the password check
    std::size_t problems;
};

class Conversation : public ::testing::TestWithParam<ConversationCase> {};

TEST_P(Conversation, AsksUntilAnAdministratorsPasswordOrThreeFailuresOrCancel) {
    const ConversationCase& conversation = GetParam();
    ScriptedPrompt prompt;
    prompt.answers.assign(conversation.answers.begin(), conversation.answers.end());
    polkitagent::ConversationRequest request = kRequest;
    request.userName = conversation.userName;
    std::vector<std::string> checked;

    const ConversationOutcome outcome = polkitagent::converse(
        prompt, request, [&](const std::string& name, const std::string& password) {
            checked.push_back(name + ":" + password);
            return name == "ada" && password == "right";
        });

    EXPECT_EQ(outcome, conversation.outcome);
    EXPECT_EQ(prompt.asks, 1) << "one dialog, kept up between tries";
    EXPECT_THAT(prompt.messages, ::testing::ElementsAre(kRequest.message));
    EXPECT_THAT(prompt.filledIn, ::testing::ElementsAre(conversation.filledIn));
    EXPECT_EQ(checked, conversation.checked);
    EXPECT_EQ(prompt.problems.size(), conversation.problems);
    for (const std::string& problem : prompt.problems) {
        EXPECT_EQ(problem, polkitagent::kWrongCredentials);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversation,
    ::testing::Values(
        ConversationCase{"RightAtOnce",
                         "ada",
                         {Credentials{"ada", "right"}},
                         ConversationOutcome::Granted,
                         "ada",
                         {"ada:right"},
                         0},
        ConversationCase{
            "RightAtTheThirdTry",
            "ada",
            {Credentials{"ada", "a"}, Credentials{"ada", "b"}, Credentials{"ada", "right"}},
            ConversationOutcome::Granted,
            "ada",
            {"ada:a", "ada:b", "ada:right"},
            2},
        ConversationCase{"ThreeWrongPasswords",
                         "ada",
                         {Credentials{"ada", "a"}, Credentials{"ada", "b"}, Credentials{"ada", "c"},
                          Credentials{"ada", "right"}},
                         ConversationOutcome::Refused,
                         "ada",
                         {"ada:a", "ada:b", "ada:c"},
                         2},
        // A name that polkit would not accept fails without its password being tried.
        ConversationCase{"OrdinaryUserNamesNobody",
                         "otto",
                         {Credentials{"otto", "right"}, Credentials{"ada", "right"}},
                         ConversationOutcome::Granted,
                         "",
                         {"ada:right"},
                         1},
        ConversationCase{
            "OrdinaryUserWithWrongNamesOnly",
            "otto",
            {Credentials{"otto", "x"}, Credentials{"", "x"}, Credentials{"Ada", "right"}},
            ConversationOutcome::Refused,
            "",
            {},
            2},
        ConversationCase{
            "Cancel", "ada", {std::nullopt}, ConversationOutcome::Cancelled, "ada", {}, 0},
        ConversationCase{"CancelAfterAFailure",
                         "ada",
                         {Credentials{"ada", "a"}, std::nullopt},
                         ConversationOutcome::Cancelled,
                         "ada",
                         {"ada:a"},
                         1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace authtest
