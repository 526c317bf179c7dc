/*
 * Keeps a process-wide table from class name to maker, and a set of replaceable function hooks
 * with working defaults. Screens register first; create then looks the name up, runs the maker and
 * stores the set-up on whatever screen results. The hooks are plain static variables, so an
 * assignment takes effect for all later callers.
 */
#include "ScreenFactory.h"

#include "KBaseViewController.h"
#include "PaymentQueue.h"
#include "PlaceholderScreen.h"
#include "SongFileDownloads.h"

#include <QHash>

namespace {
// The table is built on first use, so a registration made during static initialisation in another
// source file still finds it ready.
QHash<QString, ScreenFactory::Maker> &makers() {
    static QHash<QString, ScreenFactory::Maker> m;
    return m;
}
}  // namespace

std::function<bool()> ScreenFactory::isLiveRoomRunning = [] { return false; };
std::function<int(const QString &)> ScreenFactory::playListCount = [](const QString &) { return 0; };
std::function<void(const QString &)> ScreenFactory::removeAllPlayListItems = [](const QString &) {};
std::function<void()> ScreenFactory::removeAllDownloads = [] {};
std::function<QString(const QString &)> ScreenFactory::downloadedFileForSong = [](const QString &) { return QString(); };
std::function<void()> ScreenFactory::logOutSNS = [] {};
std::function<void(KBaseViewController *, std::shared_ptr<WeiBo>)> ScreenFactory::playWeibo = [](KBaseViewController *,
                                                                                                 std::shared_ptr<WeiBo>) {};
std::function<bool(const QString &)> ScreenFactory::isAppInstalled = [](const QString &) { return false; };
std::function<ItemDownloads *()> ScreenFactory::itemDownloads = [] { return static_cast<ItemDownloads *>(&SongFileDownloads::shared()); };
std::function<void()> ScreenFactory::purchaseInstance = [] { PaymentQueue::defaultQueue(); };

// Registering a name again replaces its earlier maker.
void ScreenFactory::registerScreen(const QString &className, Maker maker) { makers().insert(className, std::move(maker)); }

bool ScreenFactory::isRegistered(const QString &className) { return makers().contains(className); }

QStringList ScreenFactory::registeredNames() {
    QStringList names = makers().keys();
    names.sort();
    return names;
}

KBaseViewController *ScreenFactory::create(const QString &className, const fnd::Value &setup) {
    KBaseViewController *screen = nullptr;
    const auto it = makers().constFind(className);
    if (it != makers().constEnd() && *it)
        screen = (*it)(setup);
    // An unknown name, an empty maker and a maker that returns null all end here.
    if (!screen)
        screen = new PlaceholderScreen(className);
    // The set-up is stored after construction, so a screen's constructor cannot read it from the
    // screen; a maker gets it as its argument.
    screen->setScreenSetup(setup);
    return screen;
}

// These values repeat the initial ones above, so a changed default must be changed in both places.
// Registered makers stay.
void ScreenFactory::resetForTests() {
    isLiveRoomRunning = [] { return false; };
    playListCount = [](const QString &) { return 0; };
    removeAllPlayListItems = [](const QString &) {};
    removeAllDownloads = [] {};
    downloadedFileForSong = [](const QString &) { return QString(); };
    logOutSNS = [] {};
    playWeibo = [](KBaseViewController *, std::shared_ptr<WeiBo>) {};
    isAppInstalled = [](const QString &) { return false; };
    itemDownloads = [] { return static_cast<ItemDownloads *>(&SongFileDownloads::shared()); };
    purchaseInstance = [] { PaymentQueue::defaultQueue(); };
}
