#pragma once
// The listener of a post row's taps. Each call names the row and the control that was tapped; a
// picture's carried object (its customObject) is the post the tap stands for. Every operation is
// optional: the defaults do nothing.

namespace ui {
class View;
}
class WeiboBaseCell;

class WeiboCellDelegate {
public:
    virtual ~WeiboCellDelegate() = default;
    // The cover picture of the recording block (sender: the cover view, carrying the post).
    virtual void weiboCellAlbumClicked(WeiboBaseCell *, ui::View * /*sender*/) {}
    // The play control of the recording block (sender: the cover view, not the button).
    virtual void weiboCellAddPlayListClicked(WeiboBaseCell *, ui::View * /*sender*/) {}
    // A face picture that carries a post.
    virtual void weiboCellFaceClicked(WeiboBaseCell *, ui::View * /*sender*/) {}
    // The reply control of a comment row.
    virtual void weiboCellCommentClicked(WeiboBaseCell *, ui::View * /*sender*/) {}
};
