/*
 * Turns slider moves and button taps into settings_ and passes them on through the engine hooks,
 * skipping a hook that is not set. settings_ holds the tone the singer chose, while buses_ holds
 * the volumes last sent, and the two differ while the panel is muted. initToneSegment() loads the
 * saved record, startUnmuted() brings the buses to the chosen volumes, and applyToEngine() repeats
 * the current state. Showing slides the panel up and starts a timer that hides it again.
 */
#include "RoomTonePanel.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "Label.h"
#include "Scheduler.h"
#include "Session.h"
#include "Slider.h"

#include <QPointer>

namespace {
// Names the pending auto-hide, so that it can be cancelled without touching anything else
// scheduled for the panel.
const QString kHideTag = QStringLiteral("hideTonePanel");
}  // namespace

RoomTonePanel::RoomTonePanel(const QRectF &frame, ui::View *backView) : ui::View(frame), back_(backView) {
    // Opaque: the panel slides over the bottom bar, whose titles must not show through it.
    setBackgroundColor(QColor(30, 26, 40));
    QPointer<RoomTonePanel> self(this);
    // Two rows, each slider named on its left; the mute toggle at the end of the first row.
    const double sliderX = kNameWidth + 14;
    // With a frame 320 wide the slider starts at 50 and is 320 - 50 - 60 - 16 = 194 wide. It ends
    // at 244, just before the mute toggle at 250.
    const double sliderWidth = frame.width() - sliderX - kButtonWidth - 16;
    const QStringList names{QStringLiteral("伴奏"), QStringLiteral("人声")};
    for (int i = 0; i < 2; ++i) {
        const double y = 4 + i * kRowHeight;
        auto *name = new ui::Label(QRectF(10, y, kNameWidth, kRowHeight));
        name->setText(names[i]);
        name->setFont(ui::Font::systemFontOfSize(14));
        name->setTextColor(Qt::white);
        addSubview(name);
        names_[size_t(i)] = name;
        auto *s = new ui::Slider(QRectF(sliderX, y, sliderWidth, kRowHeight));
        s->setMinimumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_up")).stretchable(4, 0));
        s->setMaximumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_down")).stretchable(7, 0));
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")));
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateHighlighted);
        s->setBackgroundColor(Qt::transparent);
        s->setTag(i);
        s->addTarget(this, [self, s](ui::Control *) {
            if (self)
                self->OnSliderChange(s->tag(), float(s->value()));
        }, ui::ControlEventValueChanged);
        addSubview(s);
        sliders_[size_t(i)] = s;
    }
    const double w = (frame.width() - 20) / 5;
    for (int i = 0; i < 5; ++i) {
        auto *b = new ui::Button(QRectF(10 + i * w, 100, w - 4, 34));
        b->setTitle(i == 4 ? QStringLiteral("无") : QStringLiteral("混响%1").arg(i + 1));
        b->setTitleColor(Qt::white);
        b->setTag(i);
        b->addTarget(this, [self, i](ui::Control *) {
            if (self)
                self->onSegmentChange(i);
        }, ui::ControlEventTouchUpInside);
        addSubview(b);
        effects_[size_t(i)] = b;
    }
    const double right = frame.width() - kButtonWidth - 10;
    // The mute toggle is centred in the first row: 4 + (44 - 30) / 2 puts its top at 11. The other
    // two share a row below the effect buttons.
    const struct {
        int tag;
        const char *title;
        QPointF at;
    } buttons[] = {{1, "恢复", {10, 144}}, {2, "关闭", {right, 144}}, {3, "静音", {right, 4 + (kRowHeight - 30) / 2}}};
    for (const auto &b : buttons) {
        auto *button = new ui::Button(QRectF(b.at, QSizeF(kButtonWidth, 30)));
        button->setTitle(QString::fromUtf8(b.title));
        button->setTitleColor(Qt::white);
        button->setTag(b.tag);
        const int tag = b.tag;
        button->addTarget(this, [self, tag](ui::Control *) {
            if (self)
                self->onButtonClick(tag);
        }, ui::ControlEventTouchUpInside);
        addSubview(button);
        // This button is kept because its selected state is the record of whether the panel is
        // muted.
        if (tag == 3)
            silence_ = button;
    }
    setAlpha(0);
    setHidden(true);
}

// A hide that is still pending must not fire on a destroyed panel.
RoomTonePanel::~RoomTonePanel() { fnd::cancelPrevious(this); }

void RoomTonePanel::readRecord() {
    // A fresh record each time: without a saved one the volumes are full, never the last turn's.
    settings_ = SingingSettings();
    settings_.restoreFromStore(Session::sharedSession());
}

void RoomTonePanel::sendVolume(int bus, float volume) {
    // Remembered even when no hook is set, so applyToEngine() can deliver the volume once there is
    // an engine.
    buses_[size_t(bus)] = volume;
    if (engine.setVolume)
        engine.setVolume(bus, volume);
}

// Moves the sliders and the buses together but does not itself write settings_, which is where
// unmuting finds the volumes again.
void RoomTonePanel::setBuses(float accompany, float voice) {
    sliders_[0]->setValue(accompany);
    sliders_[1]->setValue(voice);
    sendVolume(0, accompany);
    sendVolume(1, voice);
}

// Sends buses_ and not the volumes in settings_: a muted panel gives a new engine 0 and 0, not the
// singer's chosen volumes.
void RoomTonePanel::applyToEngine() {
    sendVolume(0, buses_[0]);
    sendVolume(1, buses_[1]);
    if (engine.setBassLevel)
        engine.setBassLevel(settings_.m_volume[2]);
    applyEffect(settings_.m_effectIndex);
}

void RoomTonePanel::initToneSegment() {
    readRecord();
    sliders_[0]->setValue(settings_.m_volume[0]);
    sliders_[1]->setValue(settings_.m_volume[1]);
    // The buses start full whatever the sliders show. With 0.4 saved, the slider stands at 0.4
    // while its bus gets 1.0, until startUnmuted() or a slider move sends the slider's value.
    sendVolume(0, 1.0f);
    sendVolume(1, 1.0f);
    if (engine.setBassLevel)
        engine.setBassLevel(settings_.m_volume[2]);
    onSegmentChange(settings_.m_effectIndex);
}

void RoomTonePanel::onSegmentChange(int tag) {
    // Choosing an effect keeps the panel open: the auto-hide is dropped and not set again until
    // the next show.
    fnd::cancelPrevious(this, kHideTag);
    applyEffect(tag);
}

void RoomTonePanel::applyEffect(int tag) {
    // An index out of range, as a damaged record could hold, leaves the settings, the engine and
    // the buttons as they were.
    if (tag < 0 || tag > SingingSettings::kNoEffect)
        return;
    settings_.m_effectIndex = tag;
    if (tag == SingingSettings::kNoEffect) {
        if (engine.enableEffect)
            engine.enableEffect(false);
    } else {
        if (engine.enableEffect)
            engine.enableEffect(true);
        if (engine.setEffectParam)
            engine.setEffectParam(SingingSettings::preset(tag));
    }
    // Redraws the five buttons together, for both the normal and the pressed state, so the former
    // choice loses its mark.
    for (int i = 0; i < 5; ++i) {
        const bool chosen = i == tag;
        effects_[size_t(i)]->setBackgroundImage(
            ui::Image::named(chosen ? QStringLiteral("DareVizozu_yinxiao_select") : QStringLiteral("DareVizozu_yinxiao_no_select")));
        effects_[size_t(i)]->setBackgroundImage(ui::Image::named(chosen ? QStringLiteral("DareVizozu_yinxiao_select_pressed")
                                                                        : QStringLiteral("DareVizozu_yinxiao_no_select_pressed")),
                                                ui::ControlStateHighlighted);
    }
}

void RoomTonePanel::OnSliderChange(int tag, float value) {
    fnd::cancelPrevious(this, kHideTag);
    if (tag < 0 || tag > 1)
        return;
    // Entries 0 and 1 are the two sliders' volumes; entry 2 is the bass level, which has no slider
    // here.
    settings_.m_volume[size_t(tag)] = value;
    sendVolume(tag, value);
    silence_->setSelected(false);
}

// Drops changes that were not stored and goes back to the saved record. Unlike initToneSegment(),
// it sends the buses the saved volumes, not full ones.
void RoomTonePanel::resetSoundEffect() {
    readRecord();
    setBuses(settings_.m_volume[0], settings_.m_volume[1]);
    if (engine.setBassLevel)
        engine.setBassLevel(settings_.m_volume[2]);
    onSegmentChange(settings_.m_effectIndex);
}

void RoomTonePanel::startUnmuted() {
    // Marked as muted first, so that the toggle below takes its unmuting branch: the chosen
    // volumes are sent and the mark is cleared.
    silence_->setSelected(true);
    onButtonClick(3);
}

void RoomTonePanel::onButtonClick(int tag) {
    switch (tag) {
    case 1:
        resetSoundEffect();
        break;
    case 2:
        isTongViewShow(false);
        break;
    case 3:
        // The state is read before it is flipped: selected means muted now, so this tap restores
        // the volumes.
        if (silence_->isSelected())
            setBuses(settings_.m_volume[0], settings_.m_volume[1]);
        else
            setBuses(0, 0);
        silence_->setSelected(!silence_->isSelected());
        break;
    default:
        break;
    }
}

void RoomTonePanel::isTongViewShow(bool show) {
    if (show == shown_)
        return;
    QPointer<RoomTonePanel> self(this);
    const double h = frame().height();
    if (show) {
        setAlpha(0);
        setHidden(false);
        ui::View::animate(kAnimation, [self, h] {
            if (!self)
                return;
            self->setAlpha(1);
            if (self->back_)
                self->back_->setHidden(false);
            // The panel's own frame is its hidden place. It is shown by a shift up of its full
            // height, and clearing the transform brings it back down.
            self->setTransform(QTransform::fromTranslate(0, -h));
        }, [self](bool) {
            if (!self)
                return;
            // Set when the slide has ended, so isToneViewHasShown() is still false during the 0.3
            // s before. The 4 s of the auto-hide also count from here.
            self->shown_ = true;
            fnd::afterDelay(self, kAutoHide, [self] {
                if (self)
                    self->isTongViewShow(false);
            }, kHideTag);
        });
        return;
    }
    // A hide by hand must not leave the timer behind, or it could close a panel that was opened
    // again meanwhile.
    fnd::cancelPrevious(this, kHideTag);
    ui::View::animate(kAnimation, [self] {
        if (self)
            self->setTransform(QTransform());
    }, [self](bool) {
        if (!self)
            return;
        self->shown_ = false;
        self->setAlpha(0);
        self->setHidden(true);
        if (self->back_)
            self->back_->setHidden(true);
    });
}

// Storing while muted keeps the chosen volumes, since muting puts its zeros in the sliders and
// buses and not in settings_.
void RoomTonePanel::store() const { settings_.store(Session::sharedSession()); }
