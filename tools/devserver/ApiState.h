#pragma once
// The stateful part of the local API server: posts, comments, forwards, likes, favourites,
// follows, accounts, finished uploads and listen counts, kept in one SQLite file
// ("devserver.sqlite") in the server's data folder. The file is made and seeded from the fixture
// replies (their posts, users and accompaniments) on first start; a restart over the same folder
// keeps everything. Areas of their own (ApiArea) keep private messages, photo albums, black lists,
// platform bindings, coins and gifts, and work out the polled unread counters. Keys no part keeps
// state for are left to the fixtures.
//
// Who is asking (SignInArea::whoIsAsking): the account of a current token ("sig"). While sign-in
// is required (the server program) nothing else names an account: a call that changes
// something or reads what is private needs that token, and the public reads answer anyone.
// A server made in a test that does not require sign-in also trusts the device a request names
// ("duid", bound when it logged in, registered or signed in) and else acts as the seeded
// default account (the user of the login fixture).

#include "DevServer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sv::dev {

class SignInArea;
class SignalLink;

class ApiState {
public:
    ~ApiState();
    ApiState(const ApiState &) = delete;
    ApiState &operator=(const ApiState &) = delete;

    // Opens (creating and seeding when new) the state under `dataDir`. Null with `error` set
    // when the folder or the database cannot be made. `signalLink` (one of its own when null)
    // reaches the room signalling server.
    static std::unique_ptr<ApiState> open(const QString &dataDir, const QString &fixturesDir, QString *error,
                                          std::shared_ptr<SignalLink> signalLink = nullptr);

    QString dataDir() const;
    QString databasePath() const;

    // Replaces the song library by the songs under `dir` (see LibraryArea); skipped files are
    // told to `warn`. The number of songs, or -1 when the folder cannot be read.
    int importLibrary(const QString &dir, const std::function<void(const QString &)> &warn);

    // The reply of a key this state answers; nothing for every other path.
    std::optional<DevServer::Reply> answer(const DevServer::Request &request);

    // Tells the room signalling server (when there is one) who the caller of `request` is and
    // which songs the library holds, so its rooms name both as this server does.
    void introduceCaller(const DevServer::Request &request);
    // Tells a signalling server that has just started (it keeps nothing over a restart) what this
    // server's rooms name: the library's songs, the accounts that may be in a room (signed in, or
    // a device's) and the stored rooms. True when it took all of it.
    bool bringSignallingUpToDate();

    // Captchas, tokens and the check of "sig" (see SignInArea).
    SignInArea &signIn();
    // The account of the current token `request` carries ("sig"); 0 for everybody else. What
    // hands out anything bound to an account (a room login ticket) goes by this alone.
    qint64 signedInAccount(const DevServer::Request &request) const;

    // The face `uid`'s account shows everywhere (his uploaded picture once he has one); empty for
    // no such account or one without a face.
    QString accountFace(qint64 uid) const;
    // The verification `uid`'s account shows everywhere ("auth"); empty for no such account or
    // an unverified one.
    QString accountAuth(qint64 uid) const;
    // Whether `uid`'s account was made less than kNewAccountSeconds ago, so that the signalling
    // server does not call it a member yet (the seeded accounts never are new). Anybody may make
    // such accounts, a few a device, so what they may hold is shared among them all.
    bool isNewAccount(qint64 uid) const;
    static constexpr qint64 kNewAccountSeconds = 24 * 3600;

private:
    ApiState();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sv::dev
