#pragma once
// The views of the recording screen, built in code: the recording page and the preview page side
// by side (the screen slides them left and back), the count-down, the headphone hint, the lyric
// panel and the singing-settings panel over both. Members are the screen's outlets by name; the
// tags that decide behaviour are set here (page buttons 1..5, effect buttons 0..4, volume sliders
// 0 and 1). Wiring the actions is the screen's. Every view belongs to `root`: those the screen
// takes off its pages now and then (the hint, the settings panel's dimming layer) go with it too.

#include <QList>
#include <QRectF>

class KSimpleProgressView;
class KUISlider;
class LyricScrollView;
class UIAsyncImageView;
namespace ui {
class Button;
class ImageView;
class Label;
class Slider;
class View;
}

class RecordRoomNib {
public:
    // Builds every view into `root` (sized to the screen).
    explicit RecordRoomNib(ui::View *root);

    // Page button tags.
    enum Tag { kRetry = 1, kFinish = 2, kPause = 3, kSave = 4, kShare = 5 };
    static constexpr double kCoverSide = 320;
    static constexpr double kCameraTop = 44;

    ui::View *root = nullptr;
    // Recording page.
    ui::View *m_backgroudView = nullptr;
    ui::ImageView *m_recordBackImageView = nullptr;
    ui::Button *backButton = nullptr;
    ui::Label *songNameLabel = nullptr;
    ui::ImageView *feedBackImageView = nullptr;
    ui::Button *feedBackButton = nullptr;
    ui::Button *toneButton = nullptr;
    ui::View *videoRecordView = nullptr;
    ui::View *startVideoRecordView = nullptr;
    ui::Button *startVideoButton = nullptr;
    ui::Button *transformCameraButton = nullptr;
    ui::View *m_lyricBackgroundView = nullptr;
    LyricScrollView *m_lyricView = nullptr;
    KSimpleProgressView *recordSliderView = nullptr;
    ui::Label *m_timeLabelEscaped = nullptr;
    ui::Label *m_timeLabelLeft = nullptr;
    ui::View *recordControls = nullptr;
    ui::Button *retryButton = nullptr;
    ui::Button *recordButton = nullptr;
    ui::Button *finishButton = nullptr;
    ui::View *m_321ImageViewBackground = nullptr;
    ui::ImageView *m_321ImageView = nullptr;
    ui::View *m_tipsView = nullptr;
    // Preview page.
    ui::View *uploadView = nullptr;
    ui::Button *backButton2 = nullptr;
    ui::Label *songNameLabel2 = nullptr;
    UIAsyncImageView *albumImageView = nullptr;
    ui::View *ablumView = nullptr;
    ui::View *iphone5View = nullptr;          // inside its own holder (the reflection)
    ui::View *videoPreviewView = nullptr;     // inside its own holder
    ui::Button *coverFromMovieButton = nullptr;
    ui::View *sliderHolder = nullptr;         // the position slider's superview
    KUISlider *playSliderView = nullptr;
    ui::Label *m_timeLabelEscaped2 = nullptr;
    ui::Label *m_timeLabelLeft2 = nullptr;
    ui::View *previewControls = nullptr;      // recordButton2's superview
    ui::Button *recordButton2 = nullptr;
    ui::Button *saveButton = nullptr;
    ui::Button *shareButton = nullptr;
    // Settings panel (over both pages) and its dimming layer.
    ui::View *m_volumeBackView = nullptr;
    ui::View *m_volumeView = nullptr;
    QList<ui::Button *> m_soundEffects;       // m_soundEffect1 .. m_soundEffect5
    ui::Slider *m_progressAccompany = nullptr;
    ui::Slider *m_progressVoice = nullptr;
    ui::Button *m_soundEffectRestore = nullptr;
    ui::Button *m_soundEffectOver = nullptr;

    // The page buttons (tags 1..5) of both pages.
    QList<ui::Button *> pageButtons() const;

private:
    // A view that is off the screen's pages at times: `root` owns it all the same.
    void keep(ui::View *loose) const;
};
