#include "app/polkit-agent/PasswordSession.h"

#define POLKIT_AGENT_I_KNOW_API_IS_SUBJECT_TO_CHANGE
#include <polkitagent/polkitagent.h>

namespace polkitagent {

namespace {

struct SessionState {
    const std::string& password;
    bool completed = false;
    bool gained = false;
};

void answerRequest(PolkitAgentSession* session, const gchar*, gboolean, gpointer data) {
    polkit_agent_session_response(session, static_cast<SessionState*>(data)->password.c_str());
}

void noteCompletion(PolkitAgentSession*, gboolean gainedAuthorization, gpointer data) {
    auto& state = *static_cast<SessionState*>(data);
    state.completed = true;
    state.gained = gainedAuthorization;
}

}  // namespace

bool checkPasswordForCookie(PolkitIdentity* identity, const char* cookie,
                            const std::string& password) {
    SessionState state{password};
    PolkitAgentSession* session = polkit_agent_session_new(identity, cookie);
    g_signal_connect(session, "request", G_CALLBACK(answerRequest), &state);
    g_signal_connect(session, "completed", G_CALLBACK(noteCompletion), &state);
    polkit_agent_session_initiate(session);
    while (!state.completed) g_main_context_iteration(nullptr, TRUE);
    // The state ends with this call; the session may live on in GLib's hands a little longer.
    g_signal_handlers_disconnect_by_data(session, &state);
    g_object_unref(session);
    return state.gained;
}

}  // namespace polkitagent
