#pragma once
// The registry through which the shell creates screens of other subsystems by class name.
// A subsystem registers a maker for each of its screens; the maker receives the set-up the
// navigation helper gives (a dictionary: the setters' values and the models' identifying fields)
// and answers the configured screen. A name nobody registered gives a PlaceholderScreen of that
// name, so navigation and dispatch work before the real screen exists.
//
// The same registry carries the few questions the shell asks of later subsystems (is a live room
// running, how many items a play list holds, ...): each is a hook with a safe default.

#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ItemDownloads;
class KBaseViewController;
class WeiBo;

class ScreenFactory {
public:
    ScreenFactory() = delete;

    using Maker = std::function<KBaseViewController *(const fnd::Value &setup)>;
    static void registerScreen(const QString &className, Maker maker);
    // A screen made with `new T` and no set-up, under its own class name.
    template <class T>
    static void registerScreen() {
        registerScreen(QString::fromLatin1(T::staticMetaObject.className()),
                       [](const fnd::Value &) -> KBaseViewController * { return new T; });
    }
    static bool isRegistered(const QString &className);
    // Every registered class name, sorted.
    static QStringList registeredNames();
    // Never null: the registered screen or a placeholder; the set-up is stored on the screen.
    static KBaseViewController *create(const QString &className, const fnd::Value &setup = {});

    // ---- hooks (defaults in brackets) ----
    // VideoLivingViewController isRunning [false].
    static std::function<bool()> isLiveRoomRunning;
    // Items of a play list by name ("playlist.plist", "localPlaylist.plist") [0].
    static std::function<int(const QString &listName)> playListCount;
    // PlayList removeAllItem of the named list [nothing].
    static std::function<void(const QString &listName)> removeAllPlayListItems;
    // FileDownloadManager removeAll [nothing].
    static std::function<void()> removeAllDownloads;
    // FileDownloadManager urlForItem: the downloader's local file for a song uid [empty].
    static std::function<QString(const QString &songUid)> downloadedFileForSong;
    // WDPurchaseManage purchaseInstance: makes the one in-app purchase object [the store's
    // payment queue only].
    static std::function<void()> purchaseInstance;
    // FileDownloadManager sharedManager: the item downloader the song rows, the accompaniment
    // page and the chorus invitations use [SongFileDownloads, resumable downloads of the songs'
    // own files]. Never null.
    static std::function<ItemDownloads *()> itemDownloads;
    // WXApi isWXAppInstalled / QQApi isQQInstalled, by app name ("weixin", "qq") [false].
    static std::function<bool(const QString &app)> isAppInstalled;
    // KSNSCenter logOut: forgets every SNS platform's tokens [nothing].
    static std::function<void()> logOutSNS;
    // PlayPost play: the post becomes the one item of the main play list and the player opens
    // from `from` [nothing].
    static std::function<void(KBaseViewController *from, std::shared_ptr<WeiBo> post)> playWeibo;

    static void resetForTests();
};
