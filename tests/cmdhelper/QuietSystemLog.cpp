// Keeps the trace lines of every test in this binary out of the real system log; a test that
// looks at them captures them itself.
#include <memory>

#include <gtest/gtest.h>

#include "foundation/SystemLog.h"

namespace {

class QuietSystemLog : public ::testing::Environment {
  public:
    void SetUp() override {
        sink_ = std::make_unique<foundation::ScopedLogSink>([](std::string_view) {});
    }
    void TearDown() override { sink_.reset(); }

  private:
    std::unique_ptr<foundation::ScopedLogSink> sink_;
};

[[maybe_unused]] const auto* const kQuietSystemLog =
    ::testing::AddGlobalTestEnvironment(new QuietSystemLog);

}  // namespace
