// The application's one window.
#pragma once

namespace toolkit {

class Window {
  public:
    virtual ~Window() = default;
};

// Objects that the controller declares but never uses; they exist only as its declared members.
class Enumerator;
class Timer;

// What an action or delegate method receives; no method of the program reads it.
using Sender = const void*;
using Notification = const void*;

}  // namespace toolkit
