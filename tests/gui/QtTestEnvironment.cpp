#include "tests/gui/QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace guitest {

namespace {

// The one QApplication of the test binary, on the offscreen platform so that no display is needed.
class OffscreenApplication final : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[9] = "gui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const kOffscreenApplication =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace

foundation::Bundle builtBundle() { return foundation::Bundle(QUILLON_BUNDLE_CONTENTS); }

}  // namespace guitest
