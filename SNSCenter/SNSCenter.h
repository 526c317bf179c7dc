#pragma once
// SNSCenter: the SNS hub. This much of it stands so far: the class set-up, the links the app is
// opened with, and the end hooks of songs and accounts.
//
// handleOpenURL: a link of the app's own scheme ("sonvela") becomes the notification
// "notif_wx_req" whose user info holds the link's query pairs (split at "&" and "=", values not
// decoded); any other link is offered to the registered platform handlers (the SNS platforms'
// returns) and is taken when one of them takes it.

#include "Value.h"

#include <QString>

#include <functional>

class Account;
class QUrl;
class Song;

class SNSCenter {
public:
    SNSCenter() = delete;

    // Class set-up (once per process; later calls do nothing): the SNS platforms.
    static void initialize();
    static bool isInitialized();

    static bool handleOpenURL(const QUrl &url);
    // A platform's return handler; answers whether it took the link.
    static void addURLHandler(std::function<bool(const QUrl &url)> handler);

    // The song's end hook: a finished download is logged ("song downloaded"); a finished upload
    // (status 3 or 6) shows "发布成功", is logged ("song uploaded") and is shared (postWeibo).
    static void songAPIFinished(Song *song, const QString &message);
    // The account's end hook: after a login, profile, SNS exchange or binding call of the user's
    // own account, the server's copy of the SNS tokens replaces the local ones (applyServerTokens).
    static void accountAPIFinished(Account *account, const fnd::Value &oAuthDict);

    // Seams for the sharing and token parts of the hub [nothing by default].
    static std::function<void(Song *song, const QString &message)> postWeibo;
    static std::function<void(const fnd::Value &oAuthDict)> applyServerTokens;
    // The toast the hooks show [iVelum].
    static std::function<void(const QString &text)> toast;

    static void resetForTests();
};
