#pragma once
// SNSTokenText: reading, checking and redacting the token texts of the SNS hub.
// A token is accepted only when it is text of at most 4096 characters without control
// characters, its user id likewise (at most 256), and its expiry a number of seconds since 1970
// between 0 and the far future; anything else is refused with the reason (never the token).
// Redacted forms show the first 4 characters and the length of each secret, never more.

#include "Value.h"

#include <QString>

class SNSTokenText {
public:
    SNSTokenText() = delete;

    // The far future: the expiry of a token that does not expire (year 4001).
    static constexpr double kFarFuture = 64092211200.0;

    struct Token {
        bool valid = false;
        QString problem;   // why it was refused
        QString token, userId, secret, sessionKey;
        double expiry = 0;
    };
    // A token string from the server (JSON object); `idKey` names the user id ("openId",
    // "openid", "uid", "userId").
    static Token parse(const QString &json, const QString &idKey);
    // A stored entry (dictionary).
    static Token fromEntry(const fnd::Value &entry, const QString &idKey);
    // Why a token a service handed over cannot be kept; empty when it can.
    static QString problemOf(const QString &token, const QString &userId, double expiry);

    // Whole seconds since 1970 (the fraction cut off), kept between 0 and the far future.
    static qint64 wholeSeconds(double secondsSince1970);

    // A token string with its secrets shortened to a prefix and their length.
    static QString redacted(const QString &tokenString);
    // A dictionary of token strings: the keys and the length of each value.
    static QString redactedKeys(const fnd::Value &dict);
    // Any value with secret members masked (token, secret, session key, access token).
    static QString redactedValue(const fnd::Value &value);
    static QString shortened(const QString &secret);
};
