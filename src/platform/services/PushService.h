#pragma once
// Remote notifications stand-in. Registering delivers the configured device token (from the
// command line, $SV_PUSH_TOKEN or a test) to the registration handler, or a failure when there
// is none; payloads are injected from the command line, from a second instance or by a test and
// go to the receive handler. The token is never written to a log by this class.

#include "Value.h"

#include <QByteArray>
#include <QString>

#include <functional>

class PushService {
public:
    PushService() = delete;

    using TokenHandler = std::function<void(const QByteArray &token)>;
    using FailureHandler = std::function<void(const QString &error)>;
    using PayloadHandler = std::function<void(const fnd::Value &payload)>;

    static void setHandlers(TokenHandler onToken, FailureHandler onFailure, PayloadHandler onPayload);
    static void setDeviceToken(const QByteArray &token);   // empty: no token (registration fails)
    static QByteArray deviceToken();
    // Asks for a token with the notification types (bit mask: 1 badge, 2 sound, 4 alert).
    static void registerForRemoteNotificationTypes(int types);
    static int registeredTypes();
    // A payload arrives (JSON text or a dictionary).
    static void injectPayload(const fnd::Value &payload);
    static bool injectPayloadJson(const QByteArray &json);
    static void reset();
};
