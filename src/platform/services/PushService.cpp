#include "PushService.h"

#include "Dispatch.h"

#include <mutex>

namespace {
struct State {
    std::mutex mutex;
    PushService::TokenHandler onToken;
    PushService::FailureHandler onFailure;
    PushService::PayloadHandler onPayload;
    QByteArray token;
    bool tokenRead = false;
    int types = 0;
};
State &state() {
    static State s;
    return s;
}
}  // namespace

void PushService::setHandlers(TokenHandler onToken, FailureHandler onFailure, PayloadHandler onPayload) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().onToken = std::move(onToken);
    state().onFailure = std::move(onFailure);
    state().onPayload = std::move(onPayload);
}

void PushService::setDeviceToken(const QByteArray &token) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().token = token;
    state().tokenRead = true;
}

QByteArray PushService::deviceToken() {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().tokenRead) {
        state().tokenRead = true;
        state().token = QByteArray::fromHex(qgetenv("SV_PUSH_TOKEN"));
    }
    return state().token;
}

void PushService::registerForRemoteNotificationTypes(int types) {
    const QByteArray token = deviceToken();
    TokenHandler onToken;
    FailureHandler onFailure;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().types = types;
        onToken = state().onToken;
        onFailure = state().onFailure;
    }
    // The platform answers later, never inside the registering call.
    fnd::mainAsync([token, onToken, onFailure] {
        if (!token.isEmpty()) {
            if (onToken)
                onToken(token);
        } else if (onFailure) {
            onFailure(QStringLiteral("no push service on this system"));
        }
    });
}

int PushService::registeredTypes() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().types;
}

void PushService::injectPayload(const fnd::Value &payload) {
    PayloadHandler onPayload;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        onPayload = state().onPayload;
    }
    if (onPayload && payload.isDictionary())
        onPayload(payload);
}

bool PushService::injectPayloadJson(const QByteArray &json) {
    const fnd::Value payload = fnd::Value::fromJson(json);
    if (!payload.isDictionary())
        return false;
    injectPayload(payload);
    return true;
}

void PushService::reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state() .onToken = {};
    state().onFailure = {};
    state().onPayload = {};
    state().token.clear();
    state().tokenRead = false;
    state().types = 0;
}
