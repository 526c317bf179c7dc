/*
 * Stands in for a room's media in tests: each command becomes a text line in a shared Record, and
 * no sound, picture or connection is made. Its answers, such as whether it is connected, are read
 * from that same Record, so a test steers a running room by changing fields. After install, rooms
 * get recorders that share one Record, which outlives them.
 */
#include "RecordingRoomMedia.h"

#include "Song.h"
#include "View.h"

void RecordingRoomMedia::startEngine(int port, int mode) { record_->calls << QStringLiteral("startEngine %1 %2").arg(port).arg(mode); }
void RecordingRoomMedia::setEngineMode(int port, int mode) {
    record_->calls << QStringLiteral("setEngineMode %1 %2").arg(port).arg(mode);
}
void RecordingRoomMedia::stopEngine() { record_->calls << QStringLiteral("stopEngine"); }
void RecordingRoomMedia::connect(const LiveMediaPlan &plan) {
    record_->calls << QStringLiteral("connect");
    // The text line above has no details, so tests read the addresses from plans, in the order of
    // the calls.
    record_->plans.push_back(plan);
}
void RecordingRoomMedia::shutDown(int level) { record_->calls << QStringLiteral("shutDown %1").arg(level); }
bool RecordingRoomMedia::isConnected(bool backup) const { return backup ? record_->backupConnected : record_->connected; }

void RecordingRoomMedia::attachSong(const std::shared_ptr<Song> &song) {
    // A null song is logged as "attachSong -".
    record_->calls << QStringLiteral("attachSong %1").arg(song ? song->bzid() : QStringLiteral("-"));
}
void RecordingRoomMedia::startCamera(int mode, bool front, int, int, int) {
    record_->calls << QStringLiteral("startCamera %1 %2").arg(mode).arg(front ? "front" : "back");
}
void RecordingRoomMedia::stopCamera() { record_->calls << QStringLiteral("stopCamera"); }

void RecordingRoomMedia::setImageSend(const QString &host, int port, const QString &roomText) {
    record_->calls << QStringLiteral("imageSend %1 %2 %3").arg(host).arg(port).arg(roomText);
}
bool RecordingRoomMedia::createVideoStream() {
    record_->calls << QStringLiteral("createVideoStream");
    return record_->videoStreamMade;
}
void RecordingRoomMedia::closeVideoStream() { record_->calls << QStringLiteral("closeVideoStream"); }
void RecordingRoomMedia::setVolume(int bus, float volume) {
    record_->calls << QStringLiteral("setVolume %1 %2").arg(bus).arg(double(volume), 0, 'f', 2);
}
void RecordingRoomMedia::setBassLevel(float level) { record_->calls << QStringLiteral("setBassLevel %1").arg(double(level), 0, 'f', 2); }
void RecordingRoomMedia::enableEffect(bool on) { record_->calls << QStringLiteral("enableEffect %1").arg(int(on)); }
void RecordingRoomMedia::setEffectParam(const SingingSettings::ReverbPreset &preset) {
    record_->calls << QStringLiteral("setEffectParam %1").arg(double(preset.roomsize), 0, 'f', 2);
}

RecordingRoomMedia::~RecordingRoomMedia() {
    // A newer recorder may already have taken last, so it is cleared just when it still points
    // here.
    if (record_->last == this)
        record_->last = nullptr;
    delete view_.data();
}

ui::View *RecordingRoomMedia::videoView() {
    // The QPointer turns null when the hierarchy deletes the view, so a later call makes a new
    // one.
    if (!view_)
        view_ = new ui::View(QRectF(0, 0, 320, 270));
    return view_;
}

void RecordingRoomMedia::install(const std::shared_ptr<Record> &record) {
    // The maker keeps its own shared reference, so the Record lives as long as the maker does.
    LiveRoomMedia::setMaker([record] {
        auto media = std::make_unique<RecordingRoomMedia>(record);
        record->last = media.get();
        return media;
    });
}
