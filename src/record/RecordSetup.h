#pragma once
// RecordSetup: setting up the recording screen's song: its name, its lyrics (file or web page) and
// the singing settings panel (volumes, tone, the sound effect) with the values kept for the next
// take.
// Part of RecordRoomViewControllerV5, which owns it and whose state it works on.

class QString;
class RecordRoomViewControllerV5;
namespace ui {
class Control;
}

class RecordSetup {
public:
    explicit RecordSetup(RecordRoomViewControllerV5 &page) : page_(page) {}
    RecordSetup(const RecordSetup &) = delete;
    RecordSetup &operator=(const RecordSetup &) = delete;

    void layoutSongName();
    void initLyrics();
    void loadLyric(const QString &url);
    void createWebLyric();
    void applyVolumes();
    void initToneSegment();
    void resetSoundEffect();
    void onSegmentChange(ui::Control *button);
    void OnSliderChange(ui::Control *slider);
    void isTongViewShow(bool show);
    void showToneView();

private:
    RecordRoomViewControllerV5 &page_;
};
