#pragma once
// The views of a tagged post row: one or two faces with gender signs, one or two names with the
// middle word between them, the song name, the kind tag (solo, chorus, invitation), the time and
// chorus-takes line, and the counts bar. loadRow builds the row's layout ("WeiboCell3", 104 pt)
// and fills the holder's views; the row keeps the holder. The counts bar's chorus count, its
// icon and the two grouping views stay as built.

class KWeiboCell;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
class View;
}

class WeiBoHolder3 {
public:
    static constexpr double kRowHeight = 104;
    // Face picture styles: square, and rounded corners.
    static constexpr int kPlainFace = 0;
    static constexpr int kRoundedFace = 1;

    UIAsyncImageView *userFace0 = nullptr, *userFace1 = nullptr;
    ui::ImageView *userGender0 = nullptr, *userGender1 = nullptr;
    ui::Label *userName0 = nullptr, *userName1 = nullptr, *middleCharater = nullptr, *songName = nullptr;
    ui::ImageView *tagWeibo = nullptr, *createTimePic = nullptr, *heChangPic = nullptr;
    ui::Label *createTimeCount = nullptr, *heChangCount = nullptr;
    // The counts bar, left to right: reply, forward, like and listen icons with their counts.
    ui::View *m_image1View = nullptr, *m_image2View = nullptr, *m_image3View = nullptr, *m_image4View = nullptr;
    ui::Label *m_replyCount = nullptr, *m_forwardCount = nullptr, *m_favoriteCount = nullptr, *m_listenCount = nullptr;
    ui::View *m_rect1View = nullptr, *m_image5View = nullptr, *m_rRect = nullptr;
    ui::Label *m_hcCount = nullptr;

    // A new row of the layout with this holder's views in it; the row owns the holder.
    static KWeiboCell *loadRow();
};
