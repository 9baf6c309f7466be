// The form's validation: the address test, the seven tests in their order and their alert, and
// the save command that depends on them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/auth/RecordingAuthorization.h"
#include "tests/settings/SettingsBench.h"

namespace settings_test {
namespace {

// Drives the controller's validation through a bench of form fields, recorded alerts and a
// recording authorization. One table feeds texts straight to isIP; a second spoils or varies a
// single field of a valid form and checks the result of checkFields and its alert. The remaining
// tests repair an empty form step by step to pin the order of the checks, then confirm that both
// save commands stop at an invalid form and run shell lines for a valid one. A result of 0 means
// valid and 1 means that an alert was shown.
struct AddressCase {
    const char* text;
    bool accepted;
};

class IsIPTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(IsIPTest, AcceptsWhatInetAtonAccepts) {
    exec::RecordingAuthorization authorization;
    SettingsBench bench(authorization);
    EXPECT_EQ(bench.controller.isIP(GetParam().text), GetParam().accepted)
        << "\"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IsIPTest,
    ::testing::Values(AddressCase{"10.0.0.1", true}, AddressCase{"10.1", true},
                      AddressCase{"0x0A.0.0.1", true}, AddressCase{"012.0.0.1", true},
                      AddressCase{"167772161", true}, AddressCase{"10.0.0.1 ", true},
                      AddressCase{"10.0.0.1 junk", true}, AddressCase{"192.168.1.256", false},
                      AddressCase{"1.2.3.4.5", false}, AddressCase{"", false},
                      AddressCase{" 10.0.0.1", false}, AddressCase{"08.0.0.1", false},
                      AddressCase{"4294967296", false}, AddressCase{"10.0.0.1x", false},
                      AddressCase{"a.b.c.d", false}, AddressCase{" ", false}));

// One field set to `text` in an otherwise valid form, and the message it must bring, if any.
struct FieldCase {
    const char* name;
    // A pointer to member lets each row pick its field, so one test body serves the whole form.
    std::string Form::*field;
    std::string text;
    // std::nullopt means that the form must pass without an alert.
    std::optional<std::string> message;
};

void PrintTo(const FieldCase& fieldCase, std::ostream* out) { *out << fieldCase.name; }

const char* const kNoUser = "You have not entered a user name";
const char* const kNoPassword = "You have not entered a password for the user";
const char* const kBadFrom = "You have not entered a valid From: IP address";
const char* const kBadTo = "You have not entered a valid To: IP address";
const char* const kBadPrimary = "You have not entered a valid primary DNS server IP address";
const char* const kBadSecondary = "You have not entered a valid secondary DNS server IP address";
const char* const kNoSecret = "You have not entered a shared secret";

class CheckFieldsTest : public ::testing::TestWithParam<FieldCase> {
  protected:
    exec::RecordingAuthorization authorization;
    // Built from authorization, so it must be declared after it: members are initialized in
    // declaration order and destroyed in reverse.
    SettingsBench bench{authorization};
};

TEST_P(CheckFieldsTest, ShowsTheFieldsMessageInTheOneButtonAlert) {
    Form form = validForm();
    form.*GetParam().field = GetParam().text;
    bench.fill(form);

    const int result = bench.controller.checkFields();

    if (GetParam().message) {
        EXPECT_EQ(result, 1);
        // ASSERT rather than EXPECT, because front() on an empty list would be undefined
        // behaviour.
        ASSERT_EQ(bench.alerts.shown().size(), 1u);
        const auto& alert = bench.alerts.shown().front();
        EXPECT_EQ(alert.title, "Settings Incomplete");
        EXPECT_EQ(alert.message, *GetParam().message);
        EXPECT_EQ(alert.defaultButton, "Ok");
        EXPECT_EQ(alert.alternateButton, std::nullopt);
        EXPECT_EQ(alert.otherButton, std::nullopt);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(bench.alerts.shown().empty());
    }
    EXPECT_EQ(bench.form(), form) << "validation changes no field";
}

// User name, password and secret are tested only for emptiness, so a single blank passes. The
// secondary server may be left empty, but any other text must be an address, so " " fails there.
// The search domain is accepted whatever it holds, and the address fields share isIP's tolerance
// of a trailing blank but not of a leading one.
INSTANTIATE_TEST_SUITE_P(
    Fields, CheckFieldsTest,
    ::testing::Values(
        FieldCase{"Valid", &Form::userName, "vpnuser", std::nullopt},
        FieldCase{"EmptyUser", &Form::userName, "", kNoUser},
        FieldCase{"BlankUser", &Form::userName, " ", std::nullopt},
        FieldCase{"EmptyPassword", &Form::passWord, "", kNoPassword},
        FieldCase{"BlankPassword", &Form::passWord, " ", std::nullopt},
        FieldCase{"BadFrom", &Form::startAddress, "192.168.1.256", kBadFrom},
        FieldCase{"FromWithLeadingBlank", &Form::startAddress, " 10.0.0.100", kBadFrom},
        FieldCase{"FromWithTrailingBlank", &Form::startAddress, "10.0.0.100 ", std::nullopt},
        FieldCase{"FromAfterTo", &Form::startAddress, "10.0.0.200", std::nullopt},
        FieldCase{"EmptyTo", &Form::endAddress, "", kBadTo},
        FieldCase{"ShortTo", &Form::endAddress, "10.1", std::nullopt},
        FieldCase{"BadPrimary", &Form::primaryDNS, "dns.example", kBadPrimary},
        FieldCase{"EmptyPrimary", &Form::primaryDNS, "", kBadPrimary},
        FieldCase{"EmptySecondary", &Form::secondaryDNS, "", std::nullopt},
        FieldCase{"BlankSecondary", &Form::secondaryDNS, " ", kBadSecondary},
        FieldCase{"HexSecondary", &Form::secondaryDNS, "0x0A.0.0.1", std::nullopt},
        FieldCase{"EmptySecret", &Form::sharedSecret, "", kNoSecret},
        FieldCase{"BlankSecret", &Form::sharedSecret, " ", std::nullopt},
        FieldCase{"AnySearchDomain", &Form::mydnsSearchDomain, "; $(x) \"'", std::nullopt},
        FieldCase{"EmptySearchDomain", &Form::mydnsSearchDomain, "", std::nullopt}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

class ValidationOrderTest : public ::testing::Test {
  protected:
    exec::RecordingAuthorization authorization;
    SettingsBench bench{authorization};
};

TEST_F(ValidationOrderTest, OnlyTheFirstFailingFieldIsReported) {
    bench.fill(Form{});
    // This text is no address, yet the one alert expected below is about the user name.
    bench.layout.myComputerIP.setStringValue("not checked");
    EXPECT_EQ(bench.controller.checkFields(), 1);
    ASSERT_EQ(bench.alerts.shown().size(), 1u);
    EXPECT_EQ(bench.alerts.shown().front().message, kNoUser);

    // Each test in turn, once the ones before it pass; a bad secondary server waits for the
    // primary one.
    const std::vector<std::pair<std::string Form::*, std::string>> steps{
        {&Form::userName, "u"},           {&Form::passWord, "p"},
        {&Form::startAddress, "1.2.3.4"}, {&Form::endAddress, "1.2.3.5"},
        {&Form::secondaryDNS, "x"},       {&Form::primaryDNS, "1.1.1.1"},
        {&Form::secondaryDNS, ""},        {&Form::sharedSecret, "s"}};
    // Entry i is the alert expected after step i. kBadPrimary appears twice because step 4 spoils
    // the secondary server while the primary is still empty; once step 5 fills the primary, the
    // secondary's message comes through.
    const std::vector<std::string> expected{kNoPassword, kBadFrom,      kBadTo,   kBadPrimary,
                                            kBadPrimary, kBadSecondary, kNoSecret};
    // Kept across the steps, so each repair adds to the earlier ones.
    Form form;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        form.*steps[step].first = steps[step].second;
        bench.fill(form);
        const int result = bench.controller.checkFields();
        // There are eight steps but seven messages: the last step, the shared secret, completes
        // the form.
        if (step < expected.size()) {
            EXPECT_EQ(result, 1) << step;
            EXPECT_EQ(bench.alerts.shown().back().message, expected[step]) << step;
        } else {
            EXPECT_EQ(result, 0);
        }
    }
    // One alert from the empty form plus one for each of the seven failing steps makes eight; the
    // passing step adds none.
    EXPECT_EQ(bench.alerts.shown().size(), 1 + expected.size());
}

TEST_F(ValidationOrderTest, AnInvalidFormSavesNothing) {
    Form form = validForm();
    // 300 does not fit in the last byte of a four-part address.
    form.primaryDNS = "10.0.0.300";
    bench.fill(form);

    EXPECT_EQ(bench.controller.writeConfig(), 1);
    // Its outcome is read from the second alert counted below, which shows that this command
    // validates too.
    bench.controller.saveConfig(nullptr);

    EXPECT_TRUE(authorization.invocations().empty());
    EXPECT_TRUE(bench.log.empty());
    EXPECT_TRUE(bench.stagingLeftovers().empty());
    EXPECT_EQ(bench.alerts.shown().size(), 2u);
    EXPECT_EQ(bench.form(), form);
}

TEST_F(ValidationOrderTest, AValidFormIsSavedByBothCommands) {
    bench.fill(validForm());
    EXPECT_EQ(bench.controller.writeConfig(), 0);
    const std::size_t linesOfOneSave = authorization.shellLines().size();
    // Without this check, two saves that ran nothing would still satisfy the doubling below, since
    // 0 equals 2 * 0.
    EXPECT_GT(linesOfOneSave, 0u);
    bench.controller.saveConfig(nullptr);
    // Comparing with the first save's count keeps the test independent of how many lines a save
    // takes.
    EXPECT_EQ(authorization.shellLines().size(), 2 * linesOfOneSave);
    EXPECT_TRUE(bench.alerts.shown().empty());
}

}  // namespace
}  // namespace settings_test
