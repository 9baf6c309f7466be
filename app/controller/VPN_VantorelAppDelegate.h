// The window's controller and the application's delegate: every operation of the window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controller/DaemonProcess.h"
#include "app/controller/UserAction.h"
#include "app/toolkit/AlertPanel.h"
#include "app/toolkit/Button.h"
#include "app/toolkit/ImageView.h"
#include "app/toolkit/TextField.h"
#include "app/toolkit/Window.h"
#include "app/toolkit/Workspace.h"
#include "exec/auth/AuthorizationServices.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"

// The platform services the controller is given by whoever builds it: the real ones in the
// application, test doubles in tests.
struct ControllerServices {
    exec::AuthorizationServices& authorization;
    toolkit::AlertPanel& alerts;
    toolkit::Workspace& workspace;
    foundation::UserDefaults& defaults;
    const foundation::Bundle& bundle;
    // Whether a process that the daemon query lists is the daemon.
    std::function<bool(std::string_view processId)> isDaemonProcess = isRootsDaemonProcess;
};

class VPN_VantorelAppDelegate {
  public:
    explicit VPN_VantorelAppDelegate(ControllerServices services);

    VPN_VantorelAppDelegate(const VPN_VantorelAppDelegate&) = delete;
    VPN_VantorelAppDelegate& operator=(const VPN_VantorelAppDelegate&) = delete;

    // Outlets, connected by the window layout when it is loaded and only read afterwards.
    toolkit::TextField* userName = nullptr;
    toolkit::SecureTextField* passWord = nullptr;
    toolkit::TextField* startAddress = nullptr;
    toolkit::TextField* endAddress = nullptr;
    toolkit::TextField* primaryDNS = nullptr;
    toolkit::TextField* secondaryDNS = nullptr;
    toolkit::TextField* mydnsSearchDomain = nullptr;
    toolkit::TextField* myComputerIP = nullptr;
    toolkit::TextField* statusText = nullptr;
    toolkit::TextField* versionText = nullptr;
    toolkit::SecureTextField* sharedSecret = nullptr;
    toolkit::Button* startupCheckbox = nullptr;  // not used by any operation
    toolkit::Button* useWABButton = nullptr;
    toolkit::ImageView* onSwitch = nullptr;
    toolkit::ImageView* onStatus = nullptr;
    toolkit::Enumerator* processEnumerator = nullptr;  // not used by any operation
    toolkit::Timer* timer = nullptr;                   // not used by any operation

    // The authorization reference of every administrator run, and the status of the latest
    // authorization call.
    exec::AuthorizationRef myAuthorizationRef = nullptr;
    exec::OSStatus err = 0;

    // The `window` property: a plain, non-owning reference.
    void setWindow(toolkit::Window* window);
    toolkit::Window* window() const;

    void applicationWillTerminate(toolkit::Notification notification);
    bool isIP(const std::string& text) const;
    void deleteStartupItem();
    void saveStartupItem();
    int killVPND();
    std::optional<std::string> runAsRoot(const std::string& line);
    std::optional<std::string> runAsUser(const std::string& line);
    int checkFields();
    bool checkVPND();
    void stopServer();
    void startServer();
    void saveConf();
    void loadConf();
    void setState();
    void saveUser();
    void loadUser();
    int writeConfig();
    void useWABAction(toolkit::Sender sender);
    void loadConfig(toolkit::Sender sender);
    void saveConfig(toolkit::Sender sender);
    void startupItem(toolkit::Sender sender);
    void applicationDidFinishLaunching(toolkit::Notification notification);
    void awakeFromNib();

    // The set-up sheet's "Add to the Server Certificate": installs `names` as the administrator's
    // own names of the server, which vpnd's certificate carries beside the machine's, and, when
    // the daemon runs, restarts it with the stop and start lines, so that it issues the
    // certificate at once. False, with nothing run, when a name is not a server name; false too
    // when the action ended before its lines had run.
    bool setExtraServerNames(const std::vector<std::string>& names);

    // The staging-file install: `command`, the quoted staging path and the quoted destination as
    // one administrator line; the staging file is removed afterwards whatever the outcome.
    std::optional<std::string> installStagingFileWithCommandTo(const std::string& stagingPath,
                                                               const std::string& command,
                                                               const std::string& destination);

  private:
    void showDonationReminder();
    void showVersion();
    bool daemonOutlivesTheKill();
    void showDnsAddOnState();

    // Runs `body` as one user action: its administrator lines share one answer of the dialog, and
    // its end is logged and, when something was not done, told in one alert.
    void performUserAction(const UserActionPlan& plan, const std::function<void()>& body);
    // Within a user action, the lines that follow belong to `part`.
    void beginPart(ActionPart part);
    // True when the current user action was ended by its administrator dialog or a failed run.
    bool userActionEnded() const;

    ControllerServices services_;
    toolkit::Window* window_ = nullptr;
    std::optional<UserAction> userAction_;
};
