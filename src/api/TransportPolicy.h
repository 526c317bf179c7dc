#pragma once
// TransportPolicy: which requests may travel in the clear. The requests that carry password
// material (login, SNS login exchange, registration, captcha validation, and the binding of an
// SNS account, which sends its whole token with any secret and session key) go only over https, or
// over plain http to the local machine (the development server on a loopback address); any
// other plain-http address is refused before anything is sent.

#include <QString>

class QUrl;

class TransportPolicy {
public:
    TransportPolicy() = delete;

    static bool carriesPassword(const QString &apiKey);
    // https, or http to localhost, 127.0.0.0/8 or ::1.
    static bool isPrivateChannel(const QUrl &url);
    // The refusal text shown to the user when a request is refused.
    static QString refusalText();
};
