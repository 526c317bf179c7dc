#pragma once
// The base of the post rows that show a work: the work's picture with its video mark, and the
// counts bar (the reply, forward, like, listen and chorus-take counts with their icons, and the
// view that groups some of them). Each row builds these views in its own template; a row
// without a counts bar (the replies-to-me row) leaves those empty.

#include "IndexPath.h"
#include "WeiboBaseCell.h"

#include <QRectF>

class UIAsyncImageView;
class WeiBo;
namespace ui {
class Control;
class ImageView;
class Label;
class View;
}

class WeiboWorkCell : public WeiboBaseCell {
    Q_OBJECT
public:
    explicit WeiboWorkCell(const QString &reuseIdentifier);
    ~WeiboWorkCell() override;

    UIAsyncImageView *albumPic() const { return albumPic_; }
    ui::ImageView *videoFlag() const { return videoFlag_; }
    ui::View *rectView() const { return rectView_; }
    ui::View *image1View() const { return image1View_; }
    ui::View *image2View() const { return image2View_; }
    ui::View *image3View() const { return image3View_; }
    ui::View *image4View() const { return image4View_; }
    ui::View *image5View() const { return image5View_; }
    ui::Label *replyCount() const { return replyCount_; }
    ui::Label *forwardCount() const { return forwardCount_; }
    ui::Label *favoriteCount() const { return favoriteCount_; }
    ui::Label *listenCount() const { return listenCount_; }
    ui::Label *hcCount() const { return hcCount_; }

protected:
    // The video mark ("weibo_video_flag") at `frame` in `parent`.
    static ui::ImageView *addVideoFlag(ui::View *parent, const QRectF &frame);

    UIAsyncImageView *albumPic_ = nullptr;
    ui::ImageView *videoFlag_ = nullptr;
    ui::View *rectView_ = nullptr;
    ui::View *image1View_ = nullptr, *image2View_ = nullptr, *image3View_ = nullptr, *image4View_ = nullptr,
             *image5View_ = nullptr;
    ui::Label *replyCount_ = nullptr, *forwardCount_ = nullptr, *favoriteCount_ = nullptr, *listenCount_ = nullptr,
              *hcCount_ = nullptr;
};
