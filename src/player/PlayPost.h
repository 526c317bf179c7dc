#pragma once
// Plays a post from any list: the post becomes the one item of the main play list
// ("playlist.plist", limited to one item) and the player container opens from the given screen.

#include <memory>

class KBaseViewController;
class WeiBo;

class PlayPost {
public:
    PlayPost() = delete;
    // A post without an id (a list's placeholder) plays nothing.
    static void play(KBaseViewController *from, std::shared_ptr<WeiBo> post);
};
