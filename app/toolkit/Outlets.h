// Connects the controller's outlets to the controls of a layout, which carries the outlets' names.
#pragma once

#include <memory>

#include "app/controller/VPN_VantorelAppDelegate.h"

namespace toolkit {

namespace outlets_detail {

// A std::unique_ptr lvalue matches both overloads, and the more specialized one below wins, so an
// outlet gets the control's address and not that of the pointer holding it.
template <class Control>
Control* outlet(Control& control) {
    return &control;
}

// A control that a layout may leave out.
template <class Control>
Control* outlet(std::unique_ptr<Control>& control) {
    // Null when the layout left the control out, and the outlet is then null too.
    return control.get();
}

}  // namespace outlets_detail

// Takes any layout whose members carry these names; one that lacks a member fails to compile. The
// controller receives bare pointers into the layout, so the layout must outlive every use of them.
template <class Layout>
void connectOutlets(Layout& layout, VPN_VantorelAppDelegate& controller) {
    using outlets_detail::outlet;
    controller.setWindow(outlet(layout.window));
    controller.userName = outlet(layout.userName);
    controller.passWord = outlet(layout.passWord);
    controller.startAddress = outlet(layout.startAddress);
    controller.endAddress = outlet(layout.endAddress);
    controller.primaryDNS = outlet(layout.primaryDNS);
    controller.secondaryDNS = outlet(layout.secondaryDNS);
    controller.mydnsSearchDomain = outlet(layout.mydnsSearchDomain);
    controller.myComputerIP = outlet(layout.myComputerIP);
    controller.statusText = outlet(layout.statusText);
    controller.versionText = outlet(layout.versionText);
    controller.sharedSecret = outlet(layout.sharedSecret);
    controller.startupCheckbox = outlet(layout.startupCheckbox);
    controller.useWABButton = outlet(layout.useWABButton);
    controller.onSwitch = outlet(layout.onSwitch);
    controller.onStatus = outlet(layout.onStatus);
}

}  // namespace toolkit
