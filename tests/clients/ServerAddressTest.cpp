// Which address a client is given: a table of addresses that only a local network reaches,
// addresses the internet reaches, names and nothing, and the advice the sheet gives for each.
#include "app/clients/ServerAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace clients {
namespace {

using testing::HasSubstr;

struct AddressCase {
    const char* address;
    AddressKind kind;
};

void PrintTo(const AddressCase& address, std::ostream* out) {
    *out << '"' << address.address << '"';
}

class Address : public testing::TestWithParam<AddressCase> {};

TEST_P(Address, IsToldApartAndTheAdviceNamesThePortsToForward) {
    const AddressKind kind = addressKind(GetParam().address);
    EXPECT_EQ(kind, GetParam().kind) << GetParam().address;
    const std::string advice = addressAdvice(kind);
    EXPECT_THAT(advice, HasSubstr("UDP ports 500 and 4500"));
    EXPECT_THAT(advice, HasSubstr("TCP port 1723 for PPTP"));
}

INSTANTIATE_TEST_SUITE_P(
    ServerAddress, Address,
    testing::Values(AddressCase{"", AddressKind::Empty}, AddressCase{"  ", AddressKind::Empty},
                    AddressCase{"10.0.0.1", AddressKind::Private},
                    AddressCase{"10.255.255.255", AddressKind::Private},
                    AddressCase{"172.16.0.1", AddressKind::Private},
                    AddressCase{"172.31.255.254", AddressKind::Private},
                    AddressCase{"172.15.255.254", AddressKind::Public},
                    AddressCase{"172.32.0.1", AddressKind::Public},
                    AddressCase{"192.168.1.2", AddressKind::Private},
                    AddressCase{"192.169.0.1", AddressKind::Public},
                    AddressCase{"100.64.0.1", AddressKind::Private},
                    AddressCase{"100.127.255.254", AddressKind::Private},
                    AddressCase{"100.63.255.254", AddressKind::Public},
                    AddressCase{"100.128.0.1", AddressKind::Public},
                    AddressCase{"169.254.10.1", AddressKind::Private},
                    AddressCase{"127.0.0.1", AddressKind::Private},
                    AddressCase{"203.0.113.5", AddressKind::Public},
                    AddressCase{"11.0.0.1", AddressKind::Public},
                    AddressCase{"fd12:3456::1", AddressKind::Private},
                    AddressCase{"fe80::1", AddressKind::Private},
                    AddressCase{"::1", AddressKind::Private},
                    AddressCase{"2001:db8::1", AddressKind::Public},
                    AddressCase{"vpn.example.com", AddressKind::HostName},
                    AddressCase{"10.0.0.1.example.com", AddressKind::HostName}));

TEST(ServerAddress, TheAdviceSaysWhatEachKindMeans) {
    EXPECT_THAT(addressAdvice(AddressKind::Empty), HasSubstr("Nothing can be saved or copied"));
    EXPECT_THAT(addressAdvice(AddressKind::Private), HasSubstr("private address"));
    EXPECT_THAT(addressAdvice(AddressKind::Private), HasSubstr("public address or a DNS name"));
    EXPECT_THAT(addressAdvice(AddressKind::Public), HasSubstr("public address"));
    EXPECT_THAT(addressAdvice(AddressKind::HostName), HasSubstr("DNS name"));
}

}  // namespace
}  // namespace clients
