// The window layout file, loaded at launch: its controls wrapped as the controller's outlets and
// the actions its controls name bound to callables.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/Outlets.h"
#include "app/toolkit/qt/QtButton.h"
#include "app/toolkit/qt/QtImageView.h"
#include "app/toolkit/qt/QtTextField.h"
#include "app/toolkit/qt/QtWindow.h"

namespace toolkit {

// A layout file that is missing, unreadable, or lacks what the controller needs.
class LayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What each action name of the layout does. The sender is the QObject of the control that sent it.
using ActionTable = std::map<std::string, std::function<void(Sender)>>;

// The dynamic property by which a control of the layout names the action it sends.
inline constexpr const char* kActionProperty = "action";

class QtWindowLayout {
  public:
    // Loads the layout file at `path`, whose top is the main window. Every control is found by its
    // outlet's name and must be of its outlet's kind; image views show pictures of
    // `resourceFolder`. Each control that names an action sends it, every action named must be in
    // `actions`, and every action of `actions` needs a control. Its line fields keep a single
    // line, Return in them presses the default button, its secondary texts are faded, and the
    // window keeps the size of its form. Throws LayoutError, saying what is wrong with which file.
    static std::unique_ptr<QtWindowLayout> load(const std::string& path,
                                                const std::string& resourceFolder,
                                                const ActionTable& actions);

    void connect(VPN_VantorelAppDelegate& controller) { connectOutlets(*this, controller); }

  private:
    QtWindowLayout(std::unique_ptr<QMainWindow> root, std::string path,
                   const std::string& resourceFolder);

    template <class Widget>
    Widget& control(const char* name) const;
    template <class Widget>
    Widget* optionalControl(const char* name) const;
    void bindActions(const ActionTable& actions);

    // Declared before the outlets: they refer to its widgets, so it is built first and goes last.
    std::unique_ptr<QMainWindow> root_;
    std::string path_;

  public:
    QtWindow window;
    QtTextField userName, startAddress, endAddress, primaryDNS, secondaryDNS, mydnsSearchDomain,
        myComputerIP;
    QtLabelTextField statusText, versionText;
    QtSecureTextField passWord, sharedSecret;
    std::unique_ptr<QtButton> startupCheckbox;  // the layout may leave it out
    QtButton useWABButton;
    QtImageView onSwitch, onStatus;
};

}  // namespace toolkit
