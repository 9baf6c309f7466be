// The window's actions one at a time, whatever sends them.
#pragma once

#include "app/toolkit/qt/QtWindowLayout.h"

namespace toolkit {

// The same actions, each of which is dropped when it is sent while another one waits or runs. An
// action serves the event loop from its dialogs, alerts and command waits, and there a click, a
// key, a menu choice or an assistive technology's action could otherwise start a second one.
ActionTable oneActionAtATime(const ActionTable& actions);

}  // namespace toolkit
