/*
 * Keeps the push handlers, token and registered types in one shared state behind a mutex.
 * Registration answers later on the main queue with the token or a failure, while an injected
 * payload reaches its handler within the injecting call. Handlers are copied under the lock and
 * called after it is released, so they may call back into this class.
 */
#include "PushService.h"

#include "Dispatch.h"

#include <mutex>

namespace {
struct PushState {
    std::mutex mutex;
    PushService::TokenHandler onToken;
    PushService::FailureHandler onFailure;
    PushService::PayloadHandler onPayload;
    QByteArray token;
    bool tokenRead = false;
    int types = 0;
};
PushState &pushState() {
    static PushState s;
    return s;
}
}  // namespace

void PushService::setHandlers(TokenHandler onToken, FailureHandler onFailure, PayloadHandler onPayload) {
    std::lock_guard<std::mutex> lock(pushState().mutex);
    pushState().onToken = std::move(onToken);
    pushState().onFailure = std::move(onFailure);
    pushState().onPayload = std::move(onPayload);
}

void PushService::setDeviceToken(const QByteArray &token) {
    std::lock_guard<std::mutex> lock(pushState().mutex);
    pushState().token = token;
    // Marks the token as settled even when it is empty, so deviceToken() does not replace a
    // deliberate "no token" with the environment's value.
    pushState().tokenRead = true;
}

QByteArray PushService::deviceToken() {
    std::lock_guard<std::mutex> lock(pushState().mutex);
    if (!pushState().tokenRead) {
        pushState().tokenRead = true;
        pushState().token = QByteArray::fromHex(qgetenv("SV_PUSH_TOKEN"));
    }
    return pushState().token;
}

void PushService::registerForRemoteNotificationTypes(int types) {
    // Must come before the lock below: deviceToken() takes the same mutex, which is not recursive,
    // so calling it inside would deadlock.
    const QByteArray token = deviceToken();
    TokenHandler onToken;
    FailureHandler onFailure;
    {
        std::lock_guard<std::mutex> lock(pushState().mutex);
        pushState().types = types;
        onToken = pushState().onToken;
        onFailure = pushState().onFailure;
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
    std::lock_guard<std::mutex> lock(pushState().mutex);
    return pushState().types;
}

void PushService::injectPayload(const fnd::Value &payload) {
    PayloadHandler onPayload;
    {
        std::lock_guard<std::mutex> lock(pushState().mutex);
        onPayload = pushState().onPayload;
    }
    // A payload that is not a dictionary is dropped silently here; injectPayloadJson() reports
    // that case as false, but returns true even when no handler is set.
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
    std::lock_guard<std::mutex> lock(pushState().mutex);
    pushState().onToken = {};
    pushState().onFailure = {};
    pushState().onPayload = {};
    pushState().token.clear();
    // Makes the next deviceToken() call read the environment again.
    pushState().tokenRead = false;
    pushState().types = 0;
}
