// The controller's life: construction, the launch sequence, the donation reminder, termination.
#include "app/controller/VPN_VantorelAppDelegate.h"

namespace {

constexpr const char* kDonatedKey = "donated";
constexpr const char* kDonationPage = "http://www.vpnquillon.com/contact/donate/";

}  // namespace

VPN_VantorelAppDelegate::VPN_VantorelAppDelegate(ControllerServices services)
    : services_(services) {}

void VPN_VantorelAppDelegate::setWindow(toolkit::Window* window) { window_ = window; }

toolkit::Window* VPN_VantorelAppDelegate::window() const { return window_; }

void VPN_VantorelAppDelegate::awakeFromNib() {
    err = services_.authorization.create(&myAuthorizationRef);
    showDonationReminder();
    loadUser();
    loadConf();
    setState();
    showVersion();
}

void VPN_VantorelAppDelegate::applicationDidFinishLaunching(toolkit::Notification) {}

void VPN_VantorelAppDelegate::applicationWillTerminate(toolkit::Notification) {
    err = services_.authorization.free(myAuthorizationRef, exec::kAuthorizationFlagDestroyRights);
}

void VPN_VantorelAppDelegate::showDonationReminder() {
    if (services_.defaults.boolForKey(kDonatedKey)) return;
    const int answer = services_.alerts.runAlertPanel(
        "Plaese Donate",
        "Thank you for using VPN Quillon. If you find this app useful, please make a donation.",
        "Donate", "Let me try it 1st", "Already Donated");
    if (answer == toolkit::NSAlertDefaultReturn) {
        services_.workspace.openURL(kDonationPage);
    } else if (answer == toolkit::NSAlertOtherReturn) {
        services_.defaults.setBoolForKey(true, kDonatedKey);
    }
}

void VPN_VantorelAppDelegate::showVersion() {
    versionText->setStringValue(
        services_.bundle.objectForInfoDictionaryKey("CFBundleVersion").value_or(""));
}
