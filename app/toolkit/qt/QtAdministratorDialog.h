// The administrator dialog over Qt Widgets, modal to the application's window.
#pragma once

#include "app/toolkit/AdministratorPrompt.h"

namespace toolkit {

class QtAdministratorDialog final : public AdministratorPrompt {
  public:
    // Who asks is the application's display name. While an attempt runs the dialog stays up with
    // its fields locked; a problem it answers is shown above the fields, the password field is
    // emptied and takes the focus.
    bool ask(const std::string& message, const std::string& name, const Attempt& attempt) override;
};

}  // namespace toolkit
