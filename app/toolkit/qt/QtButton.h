// A two-state button over a Qt check box.
#pragma once

#include <QCheckBox>

#include "app/toolkit/Button.h"

namespace toolkit {

class QtButton final : public Button {
  public:
    explicit QtButton(QCheckBox& checkBox) : checkBox_(checkBox) {}

    int state() const override { return checkBox_.isChecked() ? NSOnState : NSOffState; }
    // setChecked emits toggled, never clicked, and only clicked sends the button's action.
    void setState(int state) override { checkBox_.setChecked(state != NSOffState); }

  private:
    QCheckBox& checkBox_;
};

}  // namespace toolkit
