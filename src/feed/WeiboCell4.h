#pragma once
// The row of a post timeline: the author (or the chorus pair, or the empty seat of a chorus
// invitation) with the post time, the post text, a recording block (cover, song name, play
// control) showing the post's own recording or the one it reposts, the counts bar, and for a
// post whose origin is gone the origin-deleted block.
//
// The row is laid out from its template (the geometry built by the constructor): the first fill
// captures the template metrics it needs, and every later fill moves and sizes views relative to
// them, so a reused row gives the same result for the same post whatever it showed before.
// heightForWeibo is the row height that goes with this layout.

#include "WeiboWorkCell.h"

class KTableViewButton;
namespace ui {
class Button;
class Font;
}

class WeiboCell4 : public WeiboWorkCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "WeiboCell4";
    // The template: its height, and the text label's height and width.
    static constexpr double kTemplateHeight = 355;
    static constexpr double kTextLabelHeight = 36;
    static constexpr double kTextLabelWidth = 290;
    // The room the recording block takes in the lower block, above the counts bar: a post with
    // no recording of its own and none it reposts is this much shorter, its counts bar right
    // under its text.
    static constexpr double kRecordingBlockHeight = 174;
    static ui::Font textFont();

    explicit WeiboCell4(const QString &reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ~WeiboCell4() override;

    // ---- the row height rule ----
    // How much taller than the template's text label the text is (0 when it fits), whole points.
    static int textExtra(const QString &content);
    // Template height + the text extra, then +0 for a repost of a recording, -162 for a post
    // whose origin is gone, -45 for a post with its own recording, and -45 less the recording
    // block for a post with none to show.
    static double heightForWeibo(const WeiBo &post, const QString &content);

    // ---- row inputs (set by the list before each fill) ----
    bool folderContent() const { return folderContent_; }
    void setFolderContent(bool folded) { folderContent_ = folded; }
    int detalHeight() const { return detalHeight_; }
    void setDetalHeight(int extra) { detalHeight_ = extra; }   // -1: the text fits (read as 0)

    // Fills the row for the post; the list has set the listener, the inputs and the content.
    void cell4ForWeibo(WeiBo *post, const ui::IndexPath &indexPath);
    // Sizes the text label (folded: the template's height on one line; else the text's height).
    void calucateComment(ui::Label *label);
    // The author and origin lines: faces and names placed after a fill.
    void ajustFaceAndName();
    static int getLabelWidth(const ui::Label *label);

    // ---- views ----
    ui::ImageView *allBackground() const { return allBackground_; }
    UIAsyncImageView *userFaceOrigin0() const { return userFaceOrigin0_; }
    UIAsyncImageView *userFaceOrigin1() const { return userFaceOrigin1_; }
    ui::Label *userNameOrigin0() const { return userNameOrigin0_; }
    ui::Label *userNameOrigin1() const { return userNameOrigin1_; }
    ui::Label *userNameOriginAnd() const { return userNameOriginAnd_; }
    ui::Label *timeLabel() const { return timeLabel_; }
    ui::Label *contentLabel() const { return contentLabel_; }
    KTableViewButton *contentBackgroundButton() const { return contentBackgroundButton_; }
    KTableViewButton *contentDetailButton() const { return contentDetailButton_; }
    ui::View *downView() const { return downView_; }
    ui::View *originView() const { return originView_; }
    ui::View *replyView() const { return replyView_; }
    ui::View *albumView() const { return albumView_; }
    ui::Label *albumSongName() const { return albumSongName_; }
    ui::Button *albumPlay() const { return albumPlay_; }
    ui::View *albumOriginal() const { return albumOriginal_; }
    ui::View *albumForward() const { return albumForward_; }
    ui::ImageView *forwardBackground() const { return forwardBackground_; }
    UIAsyncImageView *forwardImage0View() const { return forwardImage0View_; }
    UIAsyncImageView *forwardImage1View() const { return forwardImage1View_; }
    ui::Label *forwardNickName0() const { return forwardNickName0_; }
    ui::Label *forwardNickName1() const { return forwardNickName1_; }
    ui::Label *forwardNickNameAnd() const { return forwardNickNameAnd_; }
    ui::View *deleteView() const { return deleteView_; }
    ui::ImageView *deleteBackgroundImgView() const { return deleteBackgroundImgView_; }

    // ---- template metrics (0 until the first fill) ----
    int yDownView() const { return yDownView_; }
    int yRectView() const { return yRectView_; }
    int heightAllBackgroundImageView() const { return heightAllBackground_; }
    int timeLabelOriginRightX() const { return timeRightX_; }

    // ---- actions wired by the template ----
    void asyUserHeadClicked(ui::Control *sender);
    void asyAlbumClicked(ui::Control *sender);
    void buttonClickde(ui::Control *) {}
    void weiboCellButtonClicked(ui::Control *sender);
    void weiboCellPlayClicked(ui::Control *sender);

private:
    void buildTemplate();
    void captureTemplate();
    void fillOwnRecording(WeiBo &post, int d);
    void fillRepost(WeiBo &post, WeiBo &origin, int d);
    void fillWithoutRecording(WeiBo &post, int d);
    void layCountsBar();
    void layAuthorLine();
    void layOriginLine();
    // A face that shows a fixed picture, forgets its address and carries nothing.
    static void clearFace(UIAsyncImageView *face, const QString &imageName);

    ui::ImageView *allBackground_ = nullptr;
    UIAsyncImageView *userFaceOrigin0_ = nullptr, *userFaceOrigin1_ = nullptr;
    ui::Label *userNameOrigin0_ = nullptr, *userNameOrigin1_ = nullptr, *userNameOriginAnd_ = nullptr;
    ui::Label *timeLabel_ = nullptr, *contentLabel_ = nullptr;
    KTableViewButton *contentBackgroundButton_ = nullptr, *contentDetailButton_ = nullptr;
    ui::View *downView_ = nullptr, *originView_ = nullptr, *replyView_ = nullptr;
    ui::View *albumView_ = nullptr;
    ui::ImageView *albumBackground_ = nullptr, *albumSongNameBackground_ = nullptr;
    ui::Label *albumSongName_ = nullptr;
    ui::Button *albumPlay_ = nullptr;
    ui::View *albumOriginal_ = nullptr, *albumForward_ = nullptr;
    ui::ImageView *forwardBackground_ = nullptr;
    UIAsyncImageView *forwardImage0View_ = nullptr, *forwardImage1View_ = nullptr;
    ui::Label *forwardNickName0_ = nullptr, *forwardNickName1_ = nullptr, *forwardNickNameAnd_ = nullptr;
    ui::View *deleteView_ = nullptr;
    ui::ImageView *deleteBackgroundImgView_ = nullptr, *deleteImageView_ = nullptr;

    bool folderContent_ = false;
    int detalHeight_ = 0;

    int commentBackgroundButtonHeight_ = 0;
    int commentLabelHeight_ = 0;
    int yDownView_ = 0;
    int heightAllBackground_ = 0;
    int yRectView_ = 0;
    int timeRightX_ = 0;
    // Face-to-name gaps of the template: author face 0 and 1, origin face 0 and 1.
    int gapA_ = 0, gapB_ = 0, gapC_ = 0, gapD_ = 0;
};
