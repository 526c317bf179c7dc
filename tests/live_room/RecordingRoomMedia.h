#pragma once
// The room's media for tests: records every call, answers "connected" as a test sets it.

#include "LiveRoomMedia.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class RecordingRoomMedia : public LiveRoomMedia {
public:
    struct Record {
        QStringList calls;          // "startEngine -2 1", "connect", "shutDown 0", "attachSong 77", ...
        std::vector<LiveMediaPlan> plans;
        bool connected = true;
        bool backupConnected = true;
        bool videoStreamMade = true;   // what createVideoStream answers
        double currentTime = 0;
        RecordingRoomMedia *last = nullptr;   // the room's media made last
    };
    ~RecordingRoomMedia() override;
    explicit RecordingRoomMedia(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    void startEngine(int port, int mode) override;
    void setEngineMode(int port, int mode) override;
    void stopEngine() override;
    void connect(const LiveMediaPlan &plan) override;
    void shutDown(int level) override;
    bool isConnected(bool backup) const override;
    void attachSong(const std::shared_ptr<Song> &song) override;
    void startCamera(int mode, bool front, int width, int height, int fps) override;
    void stopCamera() override;
    void setImageSend(const QString &host, int port, const QString &roomText) override;
    bool createVideoStream() override;
    void closeVideoStream() override;
    void setVolume(int bus, float volume) override;
    void setBassLevel(float level) override;
    void enableEffect(bool on) override;
    void setEffectParam(const SingingSettings::ReverbPreset &preset) override;
    double currentTime() const override { return record_->currentTime; }
    // A plain view standing for the pictures, so tests see the room show and hide it.
    ui::View *videoView() override;

    // What the real media would report, as a test makes it happen (queued for the main thread).
    void fireEngineStatus(int status) { postEngineStatus(status); }
    void fireVideoStreamCreated() { postVideoStreamCreated(); }

    // Makes every room's media a recorder writing into `record`.
    static void install(const std::shared_ptr<Record> &record);

private:
    std::shared_ptr<Record> record_;
    QPointer<ui::View> view_;   // the room's view hierarchy takes it; deleted here if it did not
};
