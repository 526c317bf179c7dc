#pragma once
// A row of the comments-on-me list: the other user's face, name, time and text, and below it
// what the row answers: the recording block when that post carries a work, else its text in a
// bubble ("抱歉，原始微博已经被删除" when it is gone), or nothing when the row answers nothing.
// A row the user already answered shows the answered mark. Laid out from its template: every
// fill places the views relative to the template, so a reused row shows the same as a new one.

#include "WeiboWorkCell.h"

class WeiboReplyCell : public WeiboWorkCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "WeiboReplyCell";
    // The template (H) and the parts the height rule is built from.
    static constexpr double kTemplateHeight = 170;
    static constexpr double kTextOnlyHeight = 132;
    static constexpr double kNoOriginLess = 85;

    explicit WeiboReplyCell(const QString &reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ~WeiboReplyCell() override;

    // Set by the list before each fill.
    QString commentOrigin() const { return commentOrigin_; }
    void setCommentOrigin(const QString &text) { commentOrigin_ = text; }
    int detalReplyText() const { return detalReplyText_; }
    void setDetalReplyText(int d) { detalReplyText_ = d; }
    int detalCommentText() const { return detalCommentText_; }
    void setDetalCommentText(int d) { detalCommentText_ = d; }
    void setAnswered(bool answered);

    void cell4ForWeibo(WeiBo *post, const ui::IndexPath &indexPath);
    void asyUserHeadClicked(ui::Control *sender);

    ui::ImageView *allBackground() const { return allBackground_; }
    UIAsyncImageView *face() const { return face_; }
    ui::Label *nickName() const { return nickName_; }
    ui::Label *replyTime() const { return replyTime_; }
    ui::Label *repleyText() const { return repleyText_; }
    ui::Label *replyed() const { return replyed_; }
    ui::View *originView() const { return originView_; }
    ui::ImageView *originBackground() const { return originBackground_; }
    ui::View *songView() const { return songView_; }
    UIAsyncImageView *albumPic() const { return albumPic_; }
    ui::Label *songName() const { return songName_; }
    ui::Label *songCreateTime() const { return songCreateTime_; }
    ui::View *commentOnly() const { return commentOnly_; }
    ui::Label *commentText() const { return commentText_; }

private:
    void buildTemplate();

    ui::ImageView *allBackground_ = nullptr;
    UIAsyncImageView *face_ = nullptr;
    ui::Label *nickName_ = nullptr, *replyTime_ = nullptr, *repleyText_ = nullptr, *replyed_ = nullptr;
    ui::View *originView_ = nullptr;
    ui::ImageView *originBackground_ = nullptr;
    ui::View *songView_ = nullptr;
    ui::Label *songName_ = nullptr, *songCreateTime_ = nullptr;
    ui::View *commentOnly_ = nullptr;
    ui::Label *commentText_ = nullptr;
    QString commentOrigin_;
    int detalReplyText_ = 0, detalCommentText_ = 0;
    // Template geometry.
    double backgroundH_ = 0, replyTextH_ = 0, originY_ = 0, songH_ = 0, commentOnlyH_ = 0, commentTextH_ = 0;
};
