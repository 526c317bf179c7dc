#pragma once
// One row of a comment or forward list: the commenter's round face, the nickname followed by the
// gender sign, the level badge and the verified mark, the relative time at the right, the text
// in a bubble that grows with it, and the reply control with its sign. The row's text and
// listener come from the list; the row sizes its text parts by the rule the list uses for the
// row height (rowHeightForText).

#include "IndexPath.h"
#include "WeiboBaseCell.h"

class UIAsyncImageView;
class WeiBo;
namespace ui {
class Control;
class Font;
class ImageView;
class Label;
class View;
}

class WeiboCellComment : public WeiboBaseCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "WeiboCommentCell";
    static constexpr double kTemplateHeight = 90;

    explicit WeiboCellComment(const QString &reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ~WeiboCellComment() override;

    // Fills the row for the post (the list has set the content and the listener).
    void cellCommentForWeibo(WeiBo *post, const ui::IndexPath &indexPath);
    // How much taller than the layout the text needs the label to be (whole points, 0 or more).
    double getDetalHeight(ui::Label *label) const;
    // Moves and sizes the text parts for a growth d.
    void setNewView(double d);

    // ---- views ----
    ui::View *seperateLineView() const { return seperateLineView_; }
    UIAsyncImageView *userFace1() const { return userFace1_; }
    ui::Label *nameLabel() const { return nameLabel_; }
    ui::ImageView *gender() const { return gender_; }
    UIAsyncImageView *levelImage() const { return levelImage_; }
    ui::ImageView *authImg() const { return authImg_; }
    ui::Label *timeLabel() const { return timeLabel_; }
    ui::View *commentBackgroundView() const { return commentBackgroundView_; }
    ui::Label *commentLabel() const { return commentLabel_; }
    ui::ImageView *commentSignImageView() const { return commentSignImageView_; }
    ui::Label *commentSignLabel() const { return commentSignLabel_; }
    UIAsyncImageView *commentButton() const { return commentButton_; }
    // The gender sign's picture name as last set.
    QString genderImageName() const { return genderImage_; }

    // ---- actions ----
    void faceButtonClicked(ui::Control *sender);
    void onCommentButtonClicked(ui::Control *sender);

private:
    void buildTemplate();
    void rememberLayout();
    void layNameLine();

    ui::View *seperateLineView_ = nullptr;
    UIAsyncImageView *userFace1_ = nullptr;
    ui::Label *nameLabel_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    UIAsyncImageView *levelImage_ = nullptr;
    ui::ImageView *authImg_ = nullptr;
    ui::Label *timeLabel_ = nullptr;
    ui::View *commentBackgroundView_ = nullptr;
    ui::Label *commentLabel_ = nullptr;
    ui::ImageView *commentSignImageView_ = nullptr;
    ui::Label *commentSignLabel_ = nullptr;
    UIAsyncImageView *commentButton_ = nullptr;
    QString genderImage_;

    double bubbleHeight0_ = 0, labelHeight0_ = 0, signY0_ = 0, signLabelY0_ = 0, timeY0_ = 0, buttonY0_ = 0;
};
