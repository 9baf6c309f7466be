// A limit on charon's lines about peers that have not authenticated: anyone can send IKE packets,
// and each makes charon write lines, so a flood would fill the log. The lines of an IKE_SA once
// it is established pass; the others pass a burst at once and a few a second after it, and those
// left out are counted in one line when lines pass again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace vpnd {

class UnauthenticatedLineLimit {
  public:
    using Write = std::function<void(const std::string&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr double kBurst = 100;
    static constexpr double kPerSecond = 10;

    // charon's lines that pass go to `writeLine`; the count of those left out to `writeSummary`.
    UnauthenticatedLineLimit(Write writeLine, Write writeSummary,
                             Clock clock = std::chrono::steady_clock::now);

    void take(const std::string& line);

  private:
    bool admitUnauthenticated();

    Write writeLine_;
    Write writeSummary_;
    Clock clock_;
    std::set<std::uint64_t> established_;  // charon's unique ids of the established IKE_SAs
    double allowance_ = kBurst;
    std::chrono::steady_clock::time_point refilled_;
    std::uint64_t leftOut_ = 0;
};

}  // namespace vpnd
