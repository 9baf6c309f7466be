// Filling a form field from a value read from a file.
#pragma once

#include <optional>
#include <string>

#include "app/toolkit/TextField.h"

// An absent value leaves the field as it was.
inline void setStringValueIfPresent(toolkit::TextField* field,
                                    const std::optional<std::string>& text) {
    if (text) field->setStringValue(*text);
}
