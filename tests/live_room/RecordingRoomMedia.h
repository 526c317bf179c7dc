#pragma once
// The room's media for tests: records every call, answers "connected" as a test sets it.

#include "LiveRoomMedia.h"

#include <QStringList>

#include <memory>

class RecordingRoomMedia : public LiveRoomMedia {
public:
    struct Record {
        QStringList calls;          // "startEngine -2 1", "connect", "shutDown 0", "attachSong 77", ...
        std::vector<LiveMediaPlan> plans;
        bool connected = true;
        bool backupConnected = true;
    };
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

    // Makes every room's media a recorder writing into `record`.
    static void install(const std::shared_ptr<Record> &record);

private:
    std::shared_ptr<Record> record_;
};
