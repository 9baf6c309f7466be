// Every control of the window, headless, connected to a controller's outlets as the layout would.
#pragma once

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessWidgets.h"

namespace toolkit {

struct HeadlessWindowLayout {
    HeadlessWindow window;
    HeadlessTextField userName, startAddress, endAddress, primaryDNS, secondaryDNS,
        mydnsSearchDomain, myComputerIP, statusText, versionText;
    HeadlessSecureTextField passWord, sharedSecret;
    HeadlessButton startupCheckbox, useWABButton;
    HeadlessImageView onSwitch, onStatus;

    void connect(VPN_VantorelAppDelegate& controller) {
        controller.setWindow(&window);
        controller.userName = &userName;
        controller.passWord = &passWord;
        controller.startAddress = &startAddress;
        controller.endAddress = &endAddress;
        controller.primaryDNS = &primaryDNS;
        controller.secondaryDNS = &secondaryDNS;
        controller.mydnsSearchDomain = &mydnsSearchDomain;
        controller.myComputerIP = &myComputerIP;
        controller.statusText = &statusText;
        controller.versionText = &versionText;
        controller.sharedSecret = &sharedSecret;
        controller.startupCheckbox = &startupCheckbox;
        controller.useWABButton = &useWABButton;
        controller.onSwitch = &onSwitch;
        controller.onStatus = &onStatus;
    }
};

}  // namespace toolkit
