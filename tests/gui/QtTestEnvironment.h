// What the GUI tests share: the offscreen application and the built bundle.
#pragma once

#include "foundation/Bundle.h"

namespace guitest {

// The bundle built beside the tests: its Resources folder holds the layout and the pictures.
foundation::Bundle builtBundle();

}  // namespace guitest
