#pragma once
// Removes secrets from text bound for the log: values of form fields, query parameters and JSON
// members whose names mark a secret ("__API__[app_secret]", "sig", "__API__[password]",
// "password", anything ending in "token", "verification", "authStr", "auth" (an SNS token sent to
// be bound), "secret", "sessionKey", "receipt-data") are replaced by "***".

#include "Value.h"

#include <QString>

class LogRedactor {
public:
    LogRedactor() = delete;

    static bool isSecretName(const QString &name);
    // A copy of a dictionary with every secret value replaced.
    static fnd::Value redactDictionary(const fnd::Value &dict);
    // Free text: "name=value" pairs (queries, forms), "name:value" lines, JSON members and
    // plist-like "name = value;" entries with a secret name get their value replaced.
    static QString redactText(const QString &text);
    // A reply trace: replies whose payload is itself a secret (the new verification token) are
    // not shown at all; others go through redactText.
    static QString redactReply(const QString &apiKey, const QString &text);
};
