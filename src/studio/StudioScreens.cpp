/*
 * Tells the screen factory how to make this area's screens. Some are registered by their type
 * alone; the others get a function that creates the screen and passes values from the navigation
 * set-up to its setters before returning it. Those values are therefore in place before the caller
 * can show the screen. songFromSetup does the same job for a song record.
 */
#include "StudioScreens.h"

#include "AccompanyProfileController.h"
#include "DareVizozuViewController.h"
#include "KPlayerViewControllerV2.h"
#include "MatchViewController.h"
#include "RankViewController.h"
#include "SingerInfoViewController.h"
#include "UserShareViewController.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongSearchViewController.h"
#include "SongSubCategoryViewController.h"
#include "SongTableViewController.h"
#include "Square.h"

std::shared_ptr<Song> StudioScreens::songFromSetup(const fnd::Value &song) {
    // The result is never null: anything but a dictionary gives a newly made, unfilled Song.
    auto s = std::shared_ptr<Song>(new Song());
    if (!song.isDictionary())
        return s;
    s->fromDict(song);
    // "bzid" stands in only when "uid" is empty: {"bzid": "12"} gives uid 12, while a record
    // holding both keeps the uid that fromDict left.
    if (song.QVMStringForKey("uid").isEmpty() && !song.QVMStringForKey("bzid").isEmpty())
        s->setUid(song.QVMStringForKey("bzid"));
    // These two keys are applied after fromDict and only when present, so a record without them
    // keeps what fromDict set.
    if (song.contains("lrctype"))
        s->setLyrcType(song.QVMStringForKey("lrctype"));
    if (song.contains("singcount"))
        s->setSingCount(song.QVMStringForKey("singcount"));
    return s;
}

void StudioScreens::registerAll() {
    ScreenFactory::registerScreen<DareVizozuViewController>();
    ScreenFactory::registerScreen(QStringLiteral("SongSearchViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new SongSearchViewController;
        if (setup.contains("roomID"))
            screen->setRoomID(setup.QVMStringForKey("roomID"));
        return screen;
    });
    ScreenFactory::registerScreen<KPlayerViewControllerV2>();   // reads "song" and "mode" from its set-up
    ScreenFactory::registerScreen<RankViewController>();
    ScreenFactory::registerScreen<MatchViewController>();
    ScreenFactory::registerScreen<SingerInfoViewController>();
    ScreenFactory::registerScreen<UserShareViewController>();
    ScreenFactory::registerScreen(QStringLiteral("AccompanyProfileController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new AccompanyProfileController;
        screen->setM_song(songFromSetup(setup.dictionaryForKey(QStringLiteral("song"))));
        return screen;
    });
    ScreenFactory::registerScreen(QStringLiteral("SongTableViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new SongTableViewController;
        // Without "search" the screen's isNeedSearch_ stays false, so it opens without starting a
        // request.
        if (setup.contains("search"))
            screen->setSearch(setup.QVMStringForKey("search"), int(setup.integerForKey("type")),
                              int(setup.integerForKey("tableType")));
        return screen;
    });
    ScreenFactory::registerScreen(QStringLiteral("SongSubCategoryViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new SongSubCategoryViewController;
        const fnd::Value c = setup.dictionaryForKey(QStringLiteral("category"));
        // Without a category dictionary the screen gets no Square and shows an empty list under
        // its title.
        if (c.isDictionary()) {
            auto square = std::make_unique<Square>();
            square->setDataType(int(c.integerForKey("dataType")));
            square->setAccessType(int(c.integerForKey("accessType")));
            square->setDirectAPIPath(c.QVMStringForKey("url"));
            screen->setCategory(std::move(square));
        }
        screen->setTitle(setup.QVMStringForKey("title"));
        return screen;
    });
}
