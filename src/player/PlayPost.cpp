/*
 * Turns the post into a play item and queues it before any page opens; with a null screen the list
 * changes but nothing is pushed.
 */
#include "PlayPost.h"

#include "KBaseViewController.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "WeiBo.h"

void PlayPost::play(KBaseViewController *from, std::shared_ptr<WeiBo> post) {
    if (!post || post->tid().isEmpty())
        return;
    PlayListRef list = PlayList::pushPlayList(QStringLiteral("playlist.plist"));
    list->setLimit(1);
    list->insertItemBelowCurrent(PlayItems::fromWeiBo(std::move(post)));
    if (from)
        from->pushPlayerView();
}
