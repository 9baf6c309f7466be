#include "app/controller/UserAction.h"

#include <algorithm>

namespace {

const char* partName(ActionPart part) {
    switch (part) {
        case ActionPart::UsersPlist:
            return "the account file users.plist";
        case ActionPart::ChapSecrets:
            return "the account file chap-secrets";
        case ActionPart::ServerConfiguration:
            return "the server configuration";
        case ActionPart::StartupItem:
            return "the startup item";
        case ActionPart::DaemonLaunch:
            return "the server's launch";
        case ActionPart::StartupItemRemoval:
            return "the startup item's removal";
        case ActionPart::DaemonKill:
            return "the server's stop";
        case ActionPart::DaemonLogRemoval:
            return "the server log's removal";
        case ActionPart::AddOnFiles:
            return "the DNS add-on's files";
        case ActionPart::AddOnRecords:
            return "this machine's records in the add-on's zone";
        case ActionPart::AddOnRemoval:
            return "the DNS add-on's removal";
        case ActionPart::ServerNames:
            return "the server certificate's names";
    }
    return "";
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

// A line as the log shows it: the line feed that ends a kill line would end the log line.
std::string oneLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    std::replace(line.begin(), line.end(), '\n', ' ');
    return "[" + line + "]";
}

constexpr const char* kRefused = "the administrator's name or password was not accepted";
constexpr const char* kNotRun = "an administrator command could not be run";

}  // namespace

const UserActionPlan kSaveSettingsAction{
    "Save Settings",
    "The settings were not installed",
    {ActionPart::UsersPlist, ActionPart::ChapSecrets, ActionPart::ServerConfiguration}};
const UserActionPlan kStartServerAction{
    "Start Server",
    "The server was not started",
    {ActionPart::UsersPlist, ActionPart::ChapSecrets, ActionPart::ServerConfiguration,
     ActionPart::StartupItem, ActionPart::DaemonLaunch}};
const UserActionPlan kStopServerAction{
    "Stop Server",
    "The server was not stopped",
    {ActionPart::StartupItemRemoval, ActionPart::DaemonKill, ActionPart::DaemonLogRemoval}};
const UserActionPlan kInstallDnsAddOnAction{"Install the DNS Add-on",
                                            "The DNS add-on was not installed",
                                            {ActionPart::AddOnFiles, ActionPart::AddOnRecords}};
const UserActionPlan kRemoveDnsAddOnAction{
    "Remove the DNS Add-on", "The DNS add-on was not removed", {ActionPart::AddOnRemoval}};
// The server restarts only when it runs, to issue its certificate at once.
const UserActionPlan kAddServerNameAction{
    "Add to the Server Certificate",
    "The server's certificate was not changed",
    {ActionPart::ServerNames, ActionPart::StartupItemRemoval, ActionPart::DaemonKill,
     ActionPart::DaemonLogRemoval, ActionPart::StartupItem, ActionPart::DaemonLaunch}};

void UserAction::beginPart(ActionPart part) {
    if (!ended()) begun_.push_back(part);
}

void UserAction::record(const std::string& line, exec::OSStatus status) {
    if (ended()) return;
    if (status == exec::errAuthorizationSuccess) {
        linesRun_.push_back(line);
    } else {
        ending_ = status;
    }
}

std::string UserAction::linesAlreadyRun() const {
    if (linesRun_.empty()) return "no administrator line had run";
    std::vector<std::string> lines;
    for (const std::string& line : linesRun_) lines.push_back(oneLine(line));
    return "administrator lines already run: " + joined(lines, " ");
}

// The parts begun before the one that ended the action are done; that one and every later part
// of the plan are not.
std::string UserAction::partsDoneAndNot() const {
    const ActionPart stoppedAt = begun_.empty() ? plan_.parts.front() : begun_.back();
    std::vector<std::string> done;
    for (std::size_t i = 0; i + 1 < begun_.size(); ++i) done.emplace_back(partName(begun_[i]));
    if (done.empty()) return "";
    std::vector<std::string> notDone;
    const auto from = std::find(plan_.parts.begin(), plan_.parts.end(), stoppedAt);
    for (auto part = from; part != plan_.parts.end(); ++part) notDone.emplace_back(partName(*part));
    return "\n\nDone: " + joined(done, "; ") + ".\nNot done: " + joined(notDone, "; ") + ".";
}

UserAction::Report UserAction::report() const {
    if (!ended()) return {};
    const exec::OSStatus status = *ending_;
    if (status == exec::errAuthorizationCanceled) {
        return {{plan_.name + " was cancelled at the administrator dialog; " + linesAlreadyRun()},
                std::nullopt};
    }
    if (status == exec::errAuthorizationInternal) {
        return {{plan_.name + " ended: administrator rights are unavailable; " + linesAlreadyRun()},
                std::nullopt};
    }
    const char* why = status == exec::errAuthorizationDenied ? kRefused : kNotRun;
    return {{plan_.name + " ended: " + why + " (status " + std::to_string(status) + "); " +
             linesAlreadyRun()},
            plan_.notDone + ": " + why + "." + partsDoneAndNot()};
}
