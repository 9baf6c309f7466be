// Keeps Qt's notices that tell a user nothing off the console.
#pragma once

namespace toolkit {

// Drops the fixed notices that Qt's platform plugins print about their own limits (such as the
// offscreen plugin's "This plugin does not support propagateSizeHints()"); every other message
// goes to the handler that was installed before.
void silencePlatformNoise();

}  // namespace toolkit
