#pragma once
// RecordTakeStates: the recording screen's count-down and its states: the 3-2-1 before a take, the
// engine's statuses and what each changes on screen, the 0.1 s schedule of lyrics, slider and
// clocks, the recording and preview pages and the lyric panel.
// Part of RecordRoomViewControllerV5, which owns it and whose state it works on.

#include <string>

class QString;
class RecordRoomViewControllerV5;
namespace ui {
class View;
}

class RecordTakeStates {
public:
    explicit RecordTakeStates(RecordRoomViewControllerV5 &page) : page_(page) {}
    RecordTakeStates(const RecordTakeStates &) = delete;
    RecordTakeStates &operator=(const RecordTakeStates &) = delete;

    void showCountDown();
    void hidden321ImageViews(const QString &delay);
    void beginRecord(int delay);
    void recordRecordView(int delay);
    // The player announced `status` (handled as announced, not as the player reads now).
    void doPlayerObserver(int status);
    void stoppedHandling();
    void reportEngineErrors();
    // What the singer reads when the sound device fails: Chinese, from the device's own reason
    // (English, possibly empty).
    static QString deviceErrorText(const std::string &reason);
    void updateSchedule();
    void setButtonImage(int which, bool pause);
    void updateViewWithStatus(int mode);
    ui::View *pageOfMode() const;
    void transformToPlayView(int mode);
    void hiddenLyricViews(bool hide);
    void hiddenLyricViews(bool hide, bool stop);
    void initSliderWithStatus();

private:
    RecordRoomViewControllerV5 &page_;
};
