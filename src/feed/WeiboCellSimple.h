#pragma once
// The compact post row (160 pt): the album picture, the song name, the singer or the chorus
// pair (or the inviter and the empty seat), the text, the time, the counters, and in ranked
// lists a ranking mark. A forward or comment shows the work it points at beside its own text and
// time; the chorus counter shows only for a chorus or an invitation. The reply, like and listen
// counters form one group centred where the template put it, whose width follows their texts. A
// row reused for a post without any song shows none of the last post's picture or faces, and a
// post of words only shows no picture at all: its text takes the picture's room.

#include "WeiboWorkCell.h"

class WeiboCellSimple : public WeiboWorkCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "WeiboCellSimple";
    static constexpr double kHeight = 160;

    explicit WeiboCellSimple(const QString &reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ~WeiboCellSimple() override;

    void cellForWeibo(WeiBo *post, const ui::IndexPath &indexPath);
    // The ranking mark: rows 0-2 their medal, later rows the plain mark with the number; off
    // hides both.
    void showRank(bool on, int row);

    void albumClicked(ui::Control *sender);
    void faceClicked(ui::Control *sender);

    ui::ImageView *shadowBackgroundImgView() const { return shadowBackgroundImgView_; }
    ui::Label *songNameLabel() const { return songNameLabel_; }
    ui::Label *contentLabel() const { return contentLabel_; }
    ui::Label *signTimeLabel() const { return signTimeLabel_; }
    ui::View *singleView() const { return singleView_; }
    UIAsyncImageView *faceSingle0() const { return faceSingle0_; }
    ui::Label *nameSingle0() const { return nameSingle0_; }
    ui::View *doubleView() const { return doubleView_; }
    UIAsyncImageView *faceDouble0() const { return faceDouble0_; }
    UIAsyncImageView *faceDouble1() const { return faceDouble1_; }
    ui::Label *nameDouble0() const { return nameDouble0_; }
    ui::Label *nameDouble1() const { return nameDouble1_; }
    ui::ImageView *rankImageView() const { return rankImageView_; }
    ui::Label *rankLabel() const { return rankLabel_; }

private:
    void buildTemplate();
    void layCounters();
    void clearSongViews();

    ui::ImageView *shadowBackgroundImgView_ = nullptr;
    ui::Label *songNameLabel_ = nullptr, *contentLabel_ = nullptr, *signTimeLabel_ = nullptr;
    ui::View *singleView_ = nullptr, *doubleView_ = nullptr;
    UIAsyncImageView *faceSingle0_ = nullptr, *faceDouble0_ = nullptr, *faceDouble1_ = nullptr;
    ui::Label *nameSingle0_ = nullptr, *nameDouble0_ = nullptr, *nameDouble1_ = nullptr;
    ui::ImageView *rankImageView_ = nullptr;
    ui::Label *rankLabel_ = nullptr;
    // The counter group's template geometry: every fill lays it out again from these.
    QRectF groupFrames_[6];
    QPointF rectCenter_;
    QRectF textFrame_;   // the template's place of the text beside the picture
    QRectF rectFrame_;
};
