#include "machine/vpnd/UnauthenticatedLineLimit.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

namespace vpnd {

namespace {

struct IkeSaName {
    std::string_view name;
    std::uint64_t id;
    std::size_t head;  // where the "] <" is
    std::size_t end;   // just after the ">"
};

// The IKE_SA a line of charon's is about: "<name|id>" after its "NN[GROUP] " head (the
// configuration's ike_name). Parsed by hand: it runs for every line of a flood.
std::optional<IkeSaName> ikeSaOf(std::string_view line) {
    const auto head = line.find("] <");
    if (head == std::string_view::npos || head > 8) return std::nullopt;
    const auto bar = line.find('|', head + 3);
    const auto close = line.find('>', head + 3);
    if (bar == std::string_view::npos || close == std::string_view::npos || bar > close ||
        close == bar + 1) {
        return std::nullopt;
    }
    std::uint64_t id = 0;
    for (std::size_t at = bar + 1; at < close; ++at) {
        if (!std::isdigit(static_cast<unsigned char>(line[at])) || id > UINT64_MAX / 10) {
            return std::nullopt;
        }
        id = id * 10 + static_cast<std::uint64_t>(line[at] - '0');
    }
    return IkeSaName{line.substr(head + 3, bar - head - 3), id, head, close + 1};
}

// "NN[IKE] <name|id> IKE_SA name[id] established between ...": what charon says once the peer
// has authenticated. A peer's own texts (its identity) come later in other lines, never here.
bool saysEstablished(std::string_view line, const IkeSaName& sa) {
    const std::string said =
        " IKE_SA " + std::string(sa.name) + "[" + std::to_string(sa.id) + "] established between ";
    return line.substr(0, sa.head).ends_with("[IKE") && line.substr(sa.end).starts_with(said);
}

}  // namespace

UnauthenticatedLineLimit::UnauthenticatedLineLimit(Write writeLine, Write writeSummary, Clock clock)
    : writeLine_(std::move(writeLine)),
      writeSummary_(std::move(writeSummary)),
      clock_(std::move(clock)),
      refilled_(clock_()) {}

bool UnauthenticatedLineLimit::admitUnauthenticated() {
    const auto now = clock_();
    const std::chrono::duration<double> passed = now - refilled_;
    refilled_ = now;
    allowance_ = std::min(kBurst, allowance_ + passed.count() * kPerSecond);
    if (allowance_ < 1) return false;
    allowance_ -= 1;
    return true;
}

void UnauthenticatedLineLimit::take(const std::string& line) {
    const auto sa = ikeSaOf(line);
    if (sa && saysEstablished(line, *sa)) established_.insert(sa->id);
    const bool authenticated = sa && established_.contains(sa->id);
    if (!authenticated && !admitUnauthenticated()) {
        ++leftOut_;
        return;
    }
    if (leftOut_ > 0) {
        writeSummary_("left out " + std::to_string(leftOut_) +
                      " lines of charon's about peers that have not authenticated");
        leftOut_ = 0;
    }
    writeLine_(line);
}

}  // namespace vpnd
