#pragma once
// A post's counts (comments, forwards, likes, listens, favourites) follow what the user does: once
// the server has taken a favourite or its undoing, a like, a comment or a forward, the post it
// went to is read again and its counts, as the server now has them, are posted under
// "notif_weibo_counts". Every screen that shows a post's counts (the post rows, the detail page,
// the player page) takes them onto the posts it holds and shows them, so a count never stays
// behind on one screen while another moved on.
//
// The user info holds "tid" and the counts under the post's reply keys ("replys", "forwards",
// "liked_count", "listened_count", "favorite_count"), each only when the server gave it. The post
// read again is parsed as any list element is, so a forward's announcement carries the forward's
// own counts and a second one carries the work it answers, whose counts its rows show.

#include "Value.h"

#include <QString>

class WeiBo;

class WeiBoCounts {
public:
    WeiBoCounts() = delete;

    static const QString &notificationName();

    // Reads the post `tid` again and announces its counts when the server answers (nothing when
    // it fails or the id is empty). The reading goes by itself; main thread.
    static void reread(const QString &tid);

    // Posts the counts of `post`, then of the work it answers, when it answers one.
    static void announce(const WeiBo &post);

    // The counts of `post` as the notification carries them (a count it lacks is left out).
    static fnd::Value countsOf(const WeiBo &post);

    // Takes announced counts onto `post` and onto the work it answers, whichever has the
    // announced id; true when one of them has it. Screens share post objects (the play list's
    // item is the player's and the detail's), so a screen shows the counts whenever its post is
    // the announced one, whether or not another screen took them onto the object first.
    static bool apply(const fnd::Value &counts, WeiBo &post);
};
