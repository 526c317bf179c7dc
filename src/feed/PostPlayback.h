#pragma once
// How the post lists play a post: the player area installs these at start-up (the lists cannot
// reach the play list themselves). queueBelowCurrent puts the post into the default play list
// ("playlist.plist", limit 1) below the current item and makes it current; the lists then open
// the player through their screen. Unset, nothing is queued.

#include <functional>
#include <memory>

class WeiBo;

class PostPlayback {
public:
    PostPlayback() = delete;
    static std::function<void(std::shared_ptr<WeiBo> post)> queueBelowCurrent;
    // Whether a post can be played: it, or the post it reposts, carries a recording.
    static bool isPlayable(const WeiBo &post);
};
