// A text field of the window: its text and whether the user may edit it.
#pragma once

#include <string>

namespace toolkit {

class TextField {
  public:
    virtual ~TextField() = default;
    // The text exactly as typed; the empty string when the field holds nothing. A disabled field
    // still answers.
    virtual std::string stringValue() const = 0;
    virtual void setStringValue(const std::string& text) = 0;
    // Disabling stops the user from editing and leaves the text as it is.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// A field that hides the typed characters on screen but answers them unchanged.
class SecureTextField : public TextField {};

}  // namespace toolkit
