#pragma once
// PlayerPostDisplay: what the player page shows about the current item: the counts, the chorus
// partner, the user-information block, the share picture, the album request and slideshow, the
// album viewer and the cover pager's fades. Also the page's one request sender (`doAction`) and its
// replies.
// Part of PlayerViewController, which owns it and whose state it works on.

class PlayerViewController;
class WeiBo;
namespace fnd {
class Value;
}
namespace ui {
class ScrollView;
}

class PlayerPostDisplay {
public:
    explicit PlayerPostDisplay(PlayerViewController &page) : page_(page) {}
    PlayerPostDisplay(const PlayerPostDisplay &) = delete;
    PlayerPostDisplay &operator=(const PlayerPostDisplay &) = delete;

    void updateView();
    void loadShareImage(WeiBo *post);
    void UpdateUserInfoView();
    void singleView(WeiBo *post);
    void chorusView(WeiBo *post);
    void layoutListenLine(double height);
    void doAction(int kind);
    void onRequestStatus(int kind, int status);
    // Counts announced for a post after an action: the likes and comments show them when they
    // are the shown work's.
    void takeCounts(const fnd::Value &counts);
    void loadPhotos();
    // The album button: the glyph and the count, hidden while the shown work has no photos.
    void showPhotoCount(int count);
    void performTransition();
    void openAlbum();
    void scrollViewDidScroll(ui::ScrollView *scrollView);

private:
    // The likes and comments of `fresh` (the shown work as the server has it), keeping a like
    // already counted on screen.
    void showCounts(const WeiBo &fresh);

    PlayerViewController &page_;
};
