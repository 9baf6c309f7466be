// A two-state button (a checkbox).
#pragma once

namespace toolkit {

inline constexpr int NSOffState = 0;
inline constexpr int NSOnState = 1;

class Button {
  public:
    virtual ~Button() = default;
    // 1 for on, 0 for off; inside the button's own action it already shows the new state.
    virtual int state() const = 0;
    // Shows on or off without sending the button's action.
    virtual void setState(int state) = 0;
};

}  // namespace toolkit
