// Every control of the window, headless, connected to a controller's outlets as the layout would.
#pragma once

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/Outlets.h"
#include "app/toolkit/headless/HeadlessWidgets.h"

namespace toolkit {

struct HeadlessWindowLayout {
    HeadlessWindow window;
    HeadlessTextField userName, startAddress, endAddress, primaryDNS, secondaryDNS,
        mydnsSearchDomain, myComputerIP, statusText, versionText;
    HeadlessSecureTextField passWord, sharedSecret;
    HeadlessButton startupCheckbox, useWABButton;
    HeadlessImageView onSwitch, onStatus;

    void connect(VPN_VantorelAppDelegate& controller) { connectOutlets(*this, controller); }
};

}  // namespace toolkit
