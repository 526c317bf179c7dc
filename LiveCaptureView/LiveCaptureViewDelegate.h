#pragma once
// What the capture view asks its owner (the live room screen): whether the audio clock runs and
// where it stands. Asked from the view's delivery and display threads.

class LiveCaptureViewDelegate {
public:
    virtual ~LiveCaptureViewDelegate() = default;
    virtual bool isAudioOn() = 0;
    virtual double audioTimestamp() = 0;   // seconds of the audio clock
};
