// TEMPORARY: operations whose real sources arrive with their own change; removed piece by piece.
#include "app/controller/VPN_VantorelAppDelegate.h"

// --- server control ---------------------------------------------------------------------------

void VPN_VantorelAppDelegate::startupItem(toolkit::Sender) {}
void VPN_VantorelAppDelegate::startServer() {}
void VPN_VantorelAppDelegate::saveStartupItem() {}
void VPN_VantorelAppDelegate::stopServer() {}
void VPN_VantorelAppDelegate::deleteStartupItem() {}
int VPN_VantorelAppDelegate::killVPND() { return 1; }

// --- DNS add-on -------------------------------------------------------------------------------

void VPN_VantorelAppDelegate::useWABAction(toolkit::Sender) {}
