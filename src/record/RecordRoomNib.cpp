/*
 * Builds the views of the recording screen in code: a recording page, a preview page that starts
 * one page width to the right, and a settings panel that starts below the bottom edge. Frames are
 * laid out for a width of 320 and measured from the height h where they belong to the foot of the
 * screen. The pointers stay in members for the screen to fill, move and connect. Later siblings
 * lie above earlier ones, so the order in which views are added decides what covers what and which
 * one gets a tap.
 */
#include "RecordRoomNib.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KUISlider.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "Screen.h"
#include "Slider.h"
#include "UIAsyncImageView.h"
#include "View.h"

namespace {

const QColor kPage(24, 22, 34);
// Black with an alpha of 90 out of 255, so the page shows through the top bar.
const QColor kBar(0, 0, 0, 90);

ui::Label *label(ui::View *parent, const QRectF &frame, double size, ui::TextAlignment align, const QString &text = {}) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(Qt::white);
    l->setTextAlignment(align);
    l->setText(text);
    parent->addSubview(l);
    return l;
}

// Image and title are both optional. With neither, the button is an invisible tap area.
ui::Button *button(ui::View *parent, const QRectF &frame, const QString &image, int tag = 0, const QString &title = {}) {
    auto *b = new ui::Button(frame);
    if (!image.isEmpty())
        b->setImage(ui::Image::named(image));
    if (!title.isEmpty()) {
        b->setTitle(title);
        b->setFont(ui::Font::systemFontOfSize(14));
        b->setTitleColor(Qt::white);
    }
    b->setTag(tag);
    parent->addSubview(b);
    return b;
}

// Both pages use this same bar. The back button and the title label come back through the two
// pointers, which must not be null. The title starts at 69 and is 182 wide, so its middle is at
// 160, the middle of the page.
ui::View *topBar(ui::View *page, ui::Button **back, ui::Label **name) {
    auto *bar = new ui::View(QRectF(0, 0, 320, 44));
    bar->setBackgroundColor(kBar);
    page->addSubview(bar);
    *back = button(bar, QRectF(0, 0, 50, 44), QStringLiteral("nav_back"));
    *name = label(bar, QRectF(69, 12, 182, 20), 16, ui::TextAlignment::Center);
    return bar;
}

}  // namespace

// Makes root the parent of a view that spends time off the pages, so it is destroyed with the
// screen even while no page holds it.
void RecordRoomNib::keep(ui::View *loose) const { loose->setParent(root); }

RecordRoomNib::RecordRoomNib(ui::View *rootView) : root(rootView) {
    // The screen shows below the status bar: its pages are as high as the space left, so the
    // buttons at their foot stay inside the window.
    const double h = ui::Screen::mainScreen().applicationFrame().height();
    root->setFrame(QRectF(0, 0, 320, h));
    root->setBackgroundColor(kPage);
    // The preview page waits at x = 320 and the settings panel at y = h; without clipping they
    // could be seen outside the root before they slide in.
    root->setClipsToBounds(true);

    // ---- recording page ----
    m_backgroudView = new ui::View(QRectF(0, 0, 320, h));
    m_backgroudView->setBackgroundColor(kPage);
    root->addSubview(m_backgroudView);
    m_recordBackImageView = new ui::ImageView(QRectF(0, 0, 320, h));
    m_recordBackImageView->setImage(ui::Image::named(QStringLiteral("DareVizozu_record_bg")));
    m_recordBackImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_recordBackImageView->setUserInteractionEnabled(true);
    m_backgroudView->addSubview(m_recordBackImageView);

    videoRecordView = new ui::View(QRectF(0, kCameraTop, 320, 320));
    videoRecordView->setBackgroundColor(Qt::black);
    videoRecordView->setClipsToBounds(true);
    m_backgroudView->addSubview(videoRecordView);
    // The record button's panel is no larger than the button and sits just above the look strip
    // (its top at 227): the strip's thumbnails take a tap anywhere on them.
    startVideoRecordView = new ui::View(QRectF(125, 227 - 62, 70, 60));
    // The panel runs from 165 to 225, two short of the strip at 227, and from 125 to 195 across,
    // which centres it on 160.
    videoRecordView->addSubview(startVideoRecordView);
    startVideoButton = button(startVideoRecordView, QRectF(0, 0, 70, 60), QStringLiteral("DareVizozu_startVideo"));
    transformCameraButton = button(videoRecordView, QRectF(270, 8, 44, 44), QStringLiteral("DareVizozu_camera_switch"));

    ui::Button *back = nullptr;
    ui::Label *name = nullptr;
    ui::View *bar = topBar(m_backgroudView, &back, &name);
    backButton = back;
    songNameLabel = name;
    feedBackImageView = new ui::ImageView(QRectF(253, 14, 16, 16));
    feedBackImageView->setImage(ui::Image::named(QStringLiteral("DareVizozu_feedback")));
    bar->addSubview(feedBackImageView);
    // No image of its own: it is a 40 by 44 tap area around the 16 by 16 icon added just before.
    feedBackButton = button(bar, QRectF(240, 0, 40, 44), QString());
    toneButton = button(bar, QRectF(276, 0, 44, 44), QStringLiteral("DareVizozu_yinxiao"));

    m_tipsView = new ui::View(QRectF(0, 14, 320, 30));
    keep(m_tipsView);   // slides away once, taken off the page when it has
    m_tipsView->setBackgroundColor(QColor(233, 84, 107, 220));
    label(m_tipsView, QRectF(0, 5, 320, 20), 13, ui::TextAlignment::Center, QStringLiteral("戴上耳机演唱，效果更好哦"));
    // The tip spans 14 to 44, inside the bar's 0 to 44. Placed above the bar it would cover the
    // title and the back button.
    m_backgroudView->insertSubviewBelow(m_tipsView, bar);

    m_lyricBackgroundView = new ui::View(QRectF(0, kCameraTop + 320, 320, 110));
    m_lyricBackgroundView->setBackgroundColor(QColor(0, 0, 0, 70));
    // The same margin is taken off on both sides, which keeps the lyrics centred on the page.
    constexpr double side = LyricScrollView::kSingSideMargin;
    m_lyricView = new LyricScrollView(QRectF(side, 0, 320 - 2 * side, 110));
    m_lyricBackgroundView->addSubview(m_lyricView);

    recordControls = new ui::View(QRectF(0, h - 90, 320, 90));
    m_backgroudView->addSubview(recordControls);
    // With h = 460 the controls start at 370, while the lyrics reach down to kCameraTop + 430. The
    // controls have to lie above them to stay visible and tappable, and must already be on the
    // page for this call to place the lyrics below.
    m_backgroudView->insertSubviewBelow(m_lyricBackgroundView, recordControls);
    recordSliderView = new KSimpleProgressView(QRectF(0, 0, 320, 4));
    recordControls->addSubview(recordSliderView);
    m_timeLabelEscaped = label(recordControls, QRectF(10, 8, 60, 16), 12, ui::TextAlignment::Left, QStringLiteral("00:00"));
    m_timeLabelLeft = label(recordControls, QRectF(250, 8, 60, 16), 12, ui::TextAlignment::Right, QStringLiteral("-00:00"));
    retryButton = button(recordControls, QRectF(40, 28, 56, 56), QStringLiteral("DareVizozu_retry"), kRetry);
    recordButton = button(recordControls, QRectF(128, 24, 64, 64), QStringLiteral("player_play"), kPause);
    finishButton = button(recordControls, QRectF(224, 28, 56, 56), QStringLiteral("DareVizozu_finish"), kFinish);

    // Added after the bar, the camera view and the controls, so that it darkens them all when
    // shown. The 321 picture follows and lies above it.
    m_321ImageViewBackground = new ui::View(QRectF(0, 0, 320, h));
    m_321ImageViewBackground->setBackgroundColor(QColor(0, 0, 0, 120));
    m_321ImageViewBackground->setHidden(true);
    m_backgroudView->addSubview(m_321ImageViewBackground);
    // Centred both ways: 100 + 120 / 2 is 160, and with h = 460 the picture runs from 170 to 290.
    m_321ImageView = new ui::ImageView(QRectF(100, (h - 120) / 2, 120, 120));
    m_321ImageView->setHidden(true);
    m_backgroudView->addSubview(m_321ImageView);

    // ---- preview page ----
    uploadView = new ui::View(QRectF(320, 0, 320, h));
    // Starts just right of the recording page, so moving both by 320 brings it into view.
    uploadView->setBackgroundColor(kPage);
    root->addSubview(uploadView);
    albumImageView = new UIAsyncImageView(QRectF(0, 40, kCoverSide, kCoverSide));
    uploadView->addSubview(albumImageView);
    ablumView = new ui::View(QRectF(0, 40 + kCoverSide - 30, 320, 30));
    ablumView->setBackgroundColor(QColor(0, 0, 0, 110));
    // Lies over the lowest 30 of the cover. With interaction off, a tap on it reaches the cover
    // beneath, as its text promises.
    ablumView->setUserInteractionEnabled(false);
    label(ablumView, QRectF(0, 6, 320, 18), 13, ui::TextAlignment::Center, QStringLiteral("点击封面，换一张图片"));
    uploadView->addSubview(ablumView);
    auto *videoHolder = new ui::View(QRectF(0, 40, kCoverSide, kCoverSide));
    // Has the cover's frame and lies above it, so showing it hides the cover and its strip. No
    // member keeps it: it is reached as the superview of videoPreviewView.
    videoHolder->setHidden(true);
    uploadView->addSubview(videoHolder);
    videoPreviewView = new ui::View(QRectF(0, 0, kCoverSide, kCoverSide));
    videoPreviewView->setBackgroundColor(Qt::black);
    videoHolder->addSubview(videoPreviewView);
    // Top right: the movie's watermark takes the bottom right corner.
    coverFromMovieButton = button(videoHolder, QRectF(270, 6, 44, 44), QStringLiteral("DareVizozu_capture"));

    ui::Button *back2 = nullptr;
    ui::Label *name2 = nullptr;
    // Comes after the cover and the movie because they start at 40 and the bar ends at 44: the bar
    // has to lie on top in that overlap.
    topBar(uploadView, &back2, &name2);
    backButton2 = back2;
    songNameLabel2 = name2;

    // The reflection of the cover (tall screens only; placed by the screen).
    auto *reflectionHolder = new ui::View(QRectF(0, 0, 320, 80));
    // A window 80 high onto a picture 320 high: the clipping lets only a strip of it show.
    reflectionHolder->setClipsToBounds(true);
    reflectionHolder->setAlpha(0.35);
    iphone5View = new ui::View(QRectF(0, 0, 320, 320));
    iphone5View->addSubview(new UIAsyncImageView(QRectF(0, 0, 320, 320)));
    reflectionHolder->addSubview(iphone5View);

    sliderHolder = new ui::View(QRectF(0, h - 150, 320, 40));
    uploadView->addSubview(sliderHolder);
    m_timeLabelEscaped2 = label(sliderHolder, QRectF(8, 12, 48, 16), 12, ui::TextAlignment::Left, QStringLiteral("00:00"));
    // The row is symmetrical: label 8 to 56, slider 60 to 260, label 264 to 312.
    playSliderView = new KUISlider(QRectF(60, 10, 200, 20));
    sliderHolder->addSubview(playSliderView);
    m_timeLabelLeft2 = label(sliderHolder, QRectF(264, 12, 48, 16), 12, ui::TextAlignment::Right, QStringLiteral("-00:00"));

    // Starts 10 below the slider row, which ends at h - 110.
    previewControls = new ui::View(QRectF(0, h - 100, 320, 100));
    uploadView->addSubview(previewControls);
    saveButton = button(previewControls, QRectF(30, 30, 70, 44), QString(), kSave, QStringLiteral("保存"));
    // Carries the same tag as recordButton, so code that goes by tag treats play and pause alike
    // on both pages.
    recordButton2 = button(previewControls, QRectF(128, 18, 64, 64), QStringLiteral("player_play"), kPause);
    shareButton = button(previewControls, QRectF(220, 30, 70, 44), QString(), kShare, QStringLiteral("分享"));
    reflectionHolder->setHidden(true);   // shown and placed by the screen on tall screens
    // Needs sliderHolder on the page already. The reflection ends up below the slider row and the
    // controls, so it takes no tap meant for them.
    uploadView->insertSubviewBelow(reflectionHolder, sliderHolder);

    // ---- settings panel ----
    m_volumeBackView = new ui::View(QRectF(0, 0, 320, h));
    keep(m_volumeBackView);   // on a page only while the settings panel shows
    m_volumeBackView->setBackgroundColor(Qt::black);
    m_volumeBackView->setAlpha(0);
    // Waits just below the visible area; at y = h - 210 it shows in full.
    m_volumeView = new ui::View(QRectF(0, h, 320, 210));
    // Opaque: the page's ↻ and ✓ lie under its 恢复 and 完成 and must not show through.
    m_volumeView->setBackgroundColor(QColor(16, 15, 24));
    // Added to the root after both pages, so it slides over whichever one is showing.
    root->addSubview(m_volumeView);
    const QStringList effectNames = {QStringLiteral("大厅"), QStringLiteral("剧场"), QStringLiteral("房间"),
                                     QStringLiteral("浴室"), QStringLiteral("原声")};
    // The index is both the button's tag and its place in m_soundEffects, so reordering the names
    // changes which effect a tag means. The last button starts at 8 + 4 * 62 = 256 and ends at
    // 312, leaving 8 on the right as on the left.
    for (int i = 0; i < 5; ++i) {
        ui::Button *b = button(m_volumeView, QRectF(8 + i * 62, 12, 56, 40), QString(), i, effectNames[i]);
        m_soundEffects.append(b);
    }
    label(m_volumeView, QRectF(12, 72, 60, 20), 13, ui::TextAlignment::Left, QStringLiteral("伴奏"));
    m_progressAccompany = new ui::Slider(QRectF(70, 72, 236, 24));
    // Tags 0 and 1 tell the two sliders apart. The effect buttons use the same numbers, so a tag
    // means something only within its own group.
    m_progressAccompany->setTag(0);
    m_volumeView->addSubview(m_progressAccompany);
    label(m_volumeView, QRectF(12, 112, 60, 20), 13, ui::TextAlignment::Left, QStringLiteral("人声"));
    m_progressVoice = new ui::Slider(QRectF(70, 112, 236, 24));
    m_progressVoice->setTag(1);
    m_volumeView->addSubview(m_progressVoice);
    // This button and the next both have tag 0, like the first effect, so they are told apart by
    // pointer.
    m_soundEffectRestore = button(m_volumeView, QRectF(30, 160, 110, 36), QString(), 0, QStringLiteral("恢复"));
    m_soundEffectOver = button(m_volumeView, QRectF(180, 160, 110, 36), QString(), 0, QStringLiteral("完成"));
}

// The six buttons that were given one of the tags kRetry, kPause, kFinish, kSave and kShare. The
// back, camera, tone and settings buttons are not among them.
QList<ui::Button *> RecordRoomNib::pageButtons() const {
    return {retryButton, finishButton, recordButton, recordButton2, saveButton, shareButton};
}
