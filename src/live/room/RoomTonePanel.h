#pragma once
// The singer's tone panel in the room: accompaniment and voice volumes, a mute toggle, four
// reverb presets or none, and a restore of the settings the recording screen saved (the shared
// singing-settings record). Shown on demand, it hides itself 4 s after showing unless a control
// was touched. The engine is reached through the hooks the room sets.

#include "SingingSettings.h"
#include "View.h"

#include <array>
#include <functional>

namespace ui {
class Button;
class Label;
class Slider;
}

class RoomTonePanel : public ui::View {
    Q_OBJECT
public:
    static constexpr double kAutoHide = 4.0;
    static constexpr double kAnimation = 0.3;
    static constexpr double kRowHeight = 44, kNameWidth = 36, kButtonWidth = 60;

    struct Engine {
        std::function<void(int bus, float volume)> setVolume;
        std::function<void(float level)> setBassLevel;
        std::function<void(bool on)> enableEffect;
        std::function<void(const SingingSettings::ReverbPreset &)> setEffectParam;
    };

    // `backView` dims the room behind the panel (a tap on it hides the panel); not owned.
    RoomTonePanel(const QRectF &frame, ui::View *backView);
    ~RoomTonePanel() override;

    Engine engine;

    // Reads the saved record and applies it: sliders, both buses at full, bass, the stored effect.
    void initToneSegment();
    void isTongViewShow(bool show);
    bool isToneViewHasShown() const { return shown_; }
    void OnSliderChange(int tag, float value);
    void onSegmentChange(int tag);
    // 1 restore, 2 hide, 3 mute toggle.
    void onButtonClick(int tag);
    void resetSoundEffect();
    // A turn starts heard: the mute toggle off and both buses at the sliders' volumes, whatever
    // the last turn left.
    void startUnmuted();
    // Sends the tone the engine has now (buses, bass, effect) again, for an engine that came later.
    void applyToEngine();
    // Stores the settings for the recording screen.
    void store() const;

    const SingingSettings &settings() const { return settings_; }
    ui::Slider *slider(int tag) const { return sliders_[size_t(tag)]; }
    // The name beside slider `tag` ("伴奏", "人声").
    ui::Label *sliderName(int tag) const { return names_[size_t(tag)]; }
    ui::Button *effectButton(int tag) const { return effects_[size_t(tag)]; }
    ui::Button *silenceButton() const { return silence_; }

private:
    void readRecord();
    void setBuses(float accompany, float voice);
    void sendVolume(int bus, float volume);
    void applyEffect(int tag);

    SingingSettings settings_;
    std::array<ui::Slider *, 2> sliders_{};
    std::array<ui::Label *, 2> names_{};
    std::array<ui::Button *, 5> effects_{};
    ui::Button *silence_ = nullptr;
    ui::View *back_ = nullptr;
    bool shown_ = false;
    std::array<float, 2> buses_{1.0f, 1.0f};   // what the engine's buses were last given
};
