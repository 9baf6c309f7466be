#include "app/polkit-agent/ProcessAgent.h"

#include <pwd.h>
#include <unistd.h>

#include <glib-unix.h>
#define POLKIT_AGENT_I_KNOW_API_IS_SUBJECT_TO_CHANGE
#include <polkitagent/polkitagent.h>

#include "app/polkit-agent/Conversation.h"
#include "app/polkit-agent/PasswordSession.h"

// The listener class: a PolkitAgentListener that hands each authentication to its ProcessAgent.
struct QuillonAgentListener {
    PolkitAgentListener parent;
    polkitagent::ProcessAgent* agent;
};
struct QuillonAgentListenerClass {
    PolkitAgentListenerClass parent;
};

G_DEFINE_TYPE(QuillonAgentListener, quillon_agent_listener, POLKIT_AGENT_TYPE_LISTENER)

namespace {

constexpr const char* kAgentObjectPath = "/com/vpnquillon/AuthenticationAgent";

void initiateAuthentication(PolkitAgentListener* listener, const gchar*, const gchar* message,
                            const gchar*, PolkitDetails*, const gchar* cookie, GList* identities,
                            GCancellable* cancellable, GAsyncReadyCallback callback,
                            gpointer userData) {
    GTask* task = g_task_new(listener, cancellable, callback, userData);
    auto* self = reinterpret_cast<QuillonAgentListener*>(listener);
    // A refusal is a completed authentication that gained nothing; polkitd tells a cancel by
    // polkit's own error, which pkexec reports as a dismissed request.
    if (self->agent->authenticate(message, cookie, identities)) {
        g_task_return_boolean(task, TRUE);
    } else {
        g_task_return_new_error(task, POLKIT_ERROR, POLKIT_ERROR_CANCELLED,
                                "The administrator dialog was cancelled");
    }
    g_object_unref(task);
}

gboolean initiateAuthenticationFinish(PolkitAgentListener*, GAsyncResult* result, GError** error) {
    return g_task_propagate_boolean(G_TASK(result), error);
}

std::string userName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? entry->pw_name : "";
}

}  // namespace

static void quillon_agent_listener_init(QuillonAgentListener*) {}

static void quillon_agent_listener_class_init(QuillonAgentListenerClass* klass) {
    auto* listenerClass = reinterpret_cast<PolkitAgentListenerClass*>(klass);
    listenerClass->initiate_authentication = initiateAuthentication;
    listenerClass->initiate_authentication_finish = initiateAuthenticationFinish;
}

namespace polkitagent {

ProcessAgent::ProcessAgent(toolkit::AdministratorPrompt& prompt, FdWait wait, Report report)
    : prompt_(prompt), wait_(std::move(wait)), report_(std::move(report)) {}

ProcessAgent::~ProcessAgent() {
    if (registration_ != nullptr) polkit_agent_listener_unregister(registration_);
    if (listener_ != nullptr) g_object_unref(listener_);
}

std::optional<std::string> ProcessAgent::ensureRegistered() {
    if (registration_ != nullptr) return std::nullopt;
    if (listener_ == nullptr) {
        auto* listener = static_cast<QuillonAgentListener*>(
            g_object_new(quillon_agent_listener_get_type(), nullptr));
        listener->agent = this;
        listener_ = listener;
    }
    PolkitSubject* self = polkit_unix_process_new_for_owner(::getpid(), 0, ::getuid());
    GError* error = nullptr;
    registration_ = polkit_agent_listener_register(static_cast<PolkitAgentListener*>(listener_),
                                                   POLKIT_AGENT_REGISTER_FLAGS_NONE, self,
                                                   kAgentObjectPath, nullptr, &error);
    g_object_unref(self);
    if (registration_ != nullptr) return std::nullopt;
    std::string why = "polkit cannot be reached (";
    why += error != nullptr ? error->message : "no reason given";
    why += ").";
    g_clear_error(&error);
    return why;
}

void ProcessAgent::serveUntilReadable(int fd) { wait_(fd); }

bool ProcessAgent::authenticate(const char* message, const char* cookie, void* identities) {
    ++authenticationsBegun_;
    ConversationRequest request{
        .message = message, .administrators = {}, .userName = userName(::getuid())};
    for (GList* item = static_cast<GList*>(identities); item != nullptr; item = item->next) {
        auto* identity = static_cast<PolkitIdentity*>(item->data);
        if (!POLKIT_IS_UNIX_USER(identity)) continue;
        const gchar* name = polkit_unix_user_get_name(POLKIT_UNIX_USER(identity));
        if (name != nullptr) request.administrators.emplace_back(name);
    }
    const ConversationOutcome outcome = converse(
        prompt_, request, [&](const std::string& administrator, const std::string& password) {
            PolkitIdentity* identity =
                polkit_unix_user_new_for_name(administrator.c_str(), nullptr);
            if (identity == nullptr) return false;
            const bool gained = checkPasswordForCookie(identity, cookie, password);
            g_object_unref(identity);
            return gained;
        });
    return outcome != ConversationOutcome::Cancelled;
}

void waitUntilReadableWithGlib(int fd) {
    bool readable = false;
    g_unix_fd_add(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer data) {
            *static_cast<bool*>(data) = true;
            return gboolean{G_SOURCE_REMOVE};
        },
        &readable);
    while (!readable) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace polkitagent
