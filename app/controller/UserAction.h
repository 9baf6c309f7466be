// One thing the user does in the window (a click, a key, a menu choice) and the administrator
// lines it runs: the first line's answer holds for the whole action, and a cancel, a refusal or a
// run that fails ends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exec/auth/AuthorizationServices.h"

// The pieces of the actions, named as the user knows them in the alert.
enum class ActionPart {
    UsersPlist,
    ChapSecrets,
    ServerConfiguration,
    StartupItem,
    DaemonLaunch,
    StartupItemRemoval,
    DaemonKill,
    DaemonLogRemoval,
    AddOnFiles,
    AddOnRecords,
    AddOnRemoval,
    ServerNames,
};

struct UserActionPlan {
    std::string name;               // the alert's title and the log's subject: "Save Settings"
    std::string notDone;            // the alert's first words: "The settings were not installed"
    std::vector<ActionPart> parts;  // every part the action may run, in their order
};

extern const UserActionPlan kSaveSettingsAction;
extern const UserActionPlan kStartServerAction;
extern const UserActionPlan kStopServerAction;
extern const UserActionPlan kInstallDnsAddOnAction;
extern const UserActionPlan kRemoveDnsAddOnAction;
extern const UserActionPlan kAddServerNameAction;

class UserAction {
  public:
    explicit UserAction(const UserActionPlan& plan) : plan_(plan) {}

    // The lines that follow belong to `part`.
    void beginPart(ActionPart part);

    // True once a run was cancelled, refused or could not be made: the action's later lines
    // neither run nor ask.
    bool ended() const { return ending_.has_value(); }
    exec::OSStatus endingStatus() const { return ending_.value_or(exec::errAuthorizationSuccess); }

    // The outcome of one administrator line, by the status of its authorization call.
    void record(const std::string& line, exec::OSStatus status);

    // What the action's end tells: lines for the system log, and the one alert's message when the
    // user must learn that something was not done. A cancel is the user's own choice and is only
    // logged; so is a missing authorization service, which has said why already.
    struct Report {
        std::vector<std::string> logLines;
        std::optional<std::string> alertMessage;
    };
    Report report() const;

  private:
    std::string linesAlreadyRun() const;
    std::string partsDoneAndNot() const;

    const UserActionPlan& plan_;
    std::vector<ActionPart> begun_;
    std::vector<std::string> linesRun_;
    std::optional<exec::OSStatus> ending_;
};
