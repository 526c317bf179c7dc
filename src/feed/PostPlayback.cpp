/*
 * Looks for a recording one repost level deep, and defines the initially empty queueing hook.
 */
#include "PostPlayback.h"

#include "WeiBo.h"

std::function<void(std::shared_ptr<WeiBo>)> PostPlayback::queueBelowCurrent;

bool PostPlayback::isPlayable(const WeiBo &post) {
    if (post.hasSong())
        return true;
    const auto origin = post.replyTo();
    return origin && origin->hasSong();
}
