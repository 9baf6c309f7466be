// TEMPORARY: operations whose real sources arrive with their own change; removed piece by piece.
#include "app/controller/VPN_VantorelAppDelegate.h"

// --- settings ---------------------------------------------------------------------------------

bool VPN_VantorelAppDelegate::isIP(const std::string&) const { return false; }
int VPN_VantorelAppDelegate::checkFields() { return 1; }
int VPN_VantorelAppDelegate::writeConfig() { return 1; }
void VPN_VantorelAppDelegate::saveConfig(toolkit::Sender) {}
void VPN_VantorelAppDelegate::loadConfig(toolkit::Sender) {}
void VPN_VantorelAppDelegate::saveConf() {}
void VPN_VantorelAppDelegate::loadConf() {}
void VPN_VantorelAppDelegate::saveUser() {}
void VPN_VantorelAppDelegate::loadUser() {}
