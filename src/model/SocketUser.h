#pragma once
// The room's view of one user: in a room message (the acting user, a chat partner, the singer
// going up or down, the owner) or in a room record of the HTTP API (the owner).

#include "SocketBanzou.h"

#include <QString>

#include <memory>

class SocketDecodeContext;
namespace fnd {
class Value;
}

class SocketUser {
public:
    SocketUser();

    QString uid;
    QString name;
    bool onmic = false;
    bool isOnline = true;
    QString micorder;
    bool admin = false;
    QString face;
    int gender = 0;
    QString rid;
    std::shared_ptr<SocketBanzou> banzou;
    QString media;
    QString mid;
    QString level;
    QString levelName;
    QString score;
    QString auth;

    // Fills the record from a user object of a message; `isOnline` is left as it is.
    void decoderSocketUser(const fnd::Value &d, const SocketDecodeContext &context);
    // The "owner" object of a room reply ("nickname", replaced by "full" when present).
    void fillFromOwner(const fnd::Value &d);

    int micorderInteger() const { return micorder.toInt(); }
    bool isVideo() const { return media == QLatin1String("video"); }
    bool isAudio() const { return media == QLatin1String("audio"); }
    bool isAuthAccount() const { return !auth.isEmpty(); }
    // Addresses built from the URL table; main thread.
    QString getFace() const { return faceOf(uid); }
    static QString faceOf(const QString &uid);   // empty for an empty uid
    static QString getLevelImageUrl(const QString &level);
};
