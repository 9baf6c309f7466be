// vpnd's nftables table for each set of services: nft itself accepts it, in a network namespace
// of the test's own so that nothing of the machine's filter is touched.
#include "machine/vpnd/VpnFilter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "machine/vpnd/ShortCommand.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

// 10.0.8.10 to 10.0.8.20.
constexpr vpnd::AddressPool kClients{0x0a00080a, 11};

struct FilterCase {
    const char* name;
    vpnd::FilteredServices services;
};

void PrintTo(const FilterCase& filter, std::ostream* out) { *out << filter.name; }

class VpnFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(VpnFilterTest, NftAcceptsTheRulesOfWhatIsServedAndNoneOfTheRest) {
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    const vpnd::FilteredServices services = GetParam().services;
    const std::string rules = vpnd::filterRules(services);
    const testsupport::TemporaryFolder folder;
    const std::string file = folder.path() + "/filter.nft";
    std::ofstream(file) << rules;
    EXPECT_EQ(vpnd::runShortCommand(
                  {"/usr/bin/unshare", "--net", "/usr/sbin/nft", "--check", "-f", file}),
              0)
        << rules;
    EXPECT_EQ(rules.find("1701") != std::string::npos, services.l2tp) << rules;
    EXPECT_EQ(rules.find("1723") != std::string::npos, services.pptp) << rules;
    EXPECT_EQ(rules.find("masquerade") != std::string::npos, services.masqueraded.has_value())
        << rules;
}

INSTANTIATE_TEST_SUITE_P(
    Services, VpnFilterTest,
    testing::Values(FilterCase{"both", {.l2tp = true, .pptp = true, .masqueraded = std::nullopt}},
                    FilterCase{"L2TP", {.l2tp = true, .pptp = false, .masqueraded = std::nullopt}},
                    FilterCase{"PPTP", {.l2tp = false, .pptp = true, .masqueraded = std::nullopt}},
                    FilterCase{"masqueraded",
                               {.l2tp = true, .pptp = true, .masqueraded = kClients}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine_test
