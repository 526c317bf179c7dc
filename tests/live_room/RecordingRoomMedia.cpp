#include "RecordingRoomMedia.h"

#include "Song.h"

void RecordingRoomMedia::startEngine(int port, int mode) { record_->calls << QStringLiteral("startEngine %1 %2").arg(port).arg(mode); }
void RecordingRoomMedia::setEngineMode(int port, int mode) {
    record_->calls << QStringLiteral("setEngineMode %1 %2").arg(port).arg(mode);
}
void RecordingRoomMedia::stopEngine() { record_->calls << QStringLiteral("stopEngine"); }
void RecordingRoomMedia::connect(const LiveMediaPlan &plan) {
    record_->calls << QStringLiteral("connect");
    record_->plans.push_back(plan);
}
void RecordingRoomMedia::shutDown(int level) { record_->calls << QStringLiteral("shutDown %1").arg(level); }
bool RecordingRoomMedia::isConnected(bool backup) const { return backup ? record_->backupConnected : record_->connected; }

void RecordingRoomMedia::attachSong(const std::shared_ptr<Song> &song) {
    record_->calls << QStringLiteral("attachSong %1").arg(song ? song->bzid() : QStringLiteral("-"));
}
void RecordingRoomMedia::startCamera(int mode, bool front, int, int, int) {
    record_->calls << QStringLiteral("startCamera %1 %2").arg(mode).arg(front ? "front" : "back");
}
void RecordingRoomMedia::stopCamera() { record_->calls << QStringLiteral("stopCamera"); }

void RecordingRoomMedia::install(const std::shared_ptr<Record> &record) {
    LiveRoomMedia::setMaker([record] { return std::make_unique<RecordingRoomMedia>(record); });
}
