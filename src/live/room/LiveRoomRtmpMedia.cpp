#include "LiveRoomRtmpMedia.h"

#include "AppLog.h"
#include "AudioStubProcess.h"
#include "DareVizozu.h"
#include "EngineSong.h"
#include "HostSession.h"
#include "HostSong.h"
#include "LiveStubCaptureView.h"
#include "NetConnection.h"
#include "NetStream.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "RTMPClientManager.h"
#include "Session.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "Variant.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace rtmp = app_rtmpclient;

namespace {

// The engine's event of a start (its `record`), while it waits for the player's answer.
constexpr int kRecordEvent = 1;

std::string codeOf(Variant &event) {
    if (!event.HasKey("code"))
        return {};
    Variant &code = event["code"];
    return code.IsString() ? std::string(code) : std::string();
}

bool flag(Variant &event, const char *key) { return event.HasKey(key) && bool(event[key]); }

LiveRoomRtmpMedia *roomOf(void *userData) { return static_cast<LiveRoomRtmpMedia *>(userData); }

}  // namespace

LiveRoomRtmpMedia::LiveRoomRtmpMedia() = default;

LiveRoomRtmpMedia::~LiveRoomRtmpMedia() {
    shutDown(3);
    if (view_)
        delete view_.data();
}

void LiveRoomRtmpMedia::install() {
    LiveRoomMedia::setMaker([] { return std::make_unique<LiveRoomRtmpMedia>(); });
}

// ---------------------------------------------------------------- engine

void LiveRoomRtmpMedia::startEngine(int port, int mode) {
    if (!engine_) {
        engine_ = std::make_unique<DareVizozu>(std::make_shared<HostSession>(Session::sharedSession()), 4.0f, port, mode);
        clock_.store(engine_->playerDelegate());
        // Reported on the engine's control queue; the room hears it on the main thread.
        engine_->getObserver()->addObserver(&statusObserver_, QStringLiteral("status"), [this](const fnd::KeyChange &change) {
            postEngineStatus(int(change.newValue.toInt64()));
        }, engine_.get());
        applyTone();
    } else {
        // An engine already running in this mode goes on: the next singer's sound reaches it
        // through the hub as it comes. Starting it again would stop it first, and its stop ends
        // the room's clock.
        if (engine_->mode() == mode && (engine_->isPlaying() || engine_->pendingEvent() == kRecordEvent))
            return;
        engine_->setTcpPort(port, mode);
    }
    engineStarts_.fetch_add(1);
    engine_->record();
}

void LiveRoomRtmpMedia::setEngineMode(int port, int mode) {
    if (engine_)
        engine_->setTcpPort(port, mode);
}

void LiveRoomRtmpMedia::attachSong(const std::shared_ptr<Song> &song) {
    song_ = song;
    if (engine_)
        engine_->attachSong(song ? HostSong::engineSong(song.get()) : std::make_shared<EngineSong>());
}

void LiveRoomRtmpMedia::stopEngine() {
    if (!engine_)
        return;
    logIfMask4("leave room close songstudio before");
    // The engine answers a stop on its own queue: ask again every 20 ms, but never wait for ever
    // on an engine that no longer answers. A start still under way (the mic came right after the
    // listening engine was started) is waited for first, then stopped: stopping before it has
    // begun would leave it running, and the singer's mode would then be refused as busy.
    auto busy = [this] {
        PlayerProtocol *player = engine_->playerDelegate();
        const int s = player ? player->status() : PlayerProtocol::kIdle;
        return engine_->isPlaying() || s == PlayerProtocol::kPlaying || s == PlayerProtocol::kRecording ||
               s == PlayerProtocol::kPaused || s == PlayerProtocol::kSaving;
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStopWaitMs) {
        if (engine_->pendingEvent() != -1) {
            QThread::msleep(5);
            continue;
        }
        if (!busy())
            break;
        engine_->stop();
        QThread::msleep(20);
    }
    if (busy() || engine_->pendingEvent() != -1)
        appLog(QStringLiteral("the live engine did not stop within %1 ms").arg(kStopWaitMs));
    logIfMask4("leave room close songstudio after");
}

// ---------------------------------------------------------------- tone

void LiveRoomRtmpMedia::applyTone() {
    if (!engine_)
        return;
    engine_->setVolume(0, tone_.volume[0]);
    engine_->setVolume(1, tone_.volume[1]);
    engine_->setBassLevel(tone_.bass);
    if (tone_.hasPreset) {
        const auto &p = tone_.preset;
        engine_->setEffectParam(p.roomsize, p.wet, p.dry, p.mode, p.width, p.damp);
    }
    engine_->enableEffect(tone_.effectOn);
}

void LiveRoomRtmpMedia::setVolume(int bus, float volume) {
    if (bus < 0 || bus > 1)
        return;
    tone_.volume[bus] = std::clamp(volume, 0.0f, 1.0f);
    if (engine_)
        engine_->setVolume(bus, tone_.volume[bus]);
}

void LiveRoomRtmpMedia::setBassLevel(float level) {
    tone_.bass = std::clamp(level, 0.0f, 1.0f);
    if (engine_)
        engine_->setBassLevel(tone_.bass);
}

void LiveRoomRtmpMedia::enableEffect(bool on) {
    tone_.effectOn = on;
    if (engine_)
        engine_->enableEffect(on);
}

void LiveRoomRtmpMedia::setEffectParam(const SingingSettings::ReverbPreset &preset) {
    tone_.preset = preset;
    tone_.hasPreset = true;
    if (engine_)
        engine_->setEffectParam(preset.roomsize, preset.wet, preset.dry, preset.mode, preset.width, preset.damp);
}

double LiveRoomRtmpMedia::currentTime() const {
    PlayerProtocol *player = clock_.load();
    return player ? player->currentTime() : 0;
}

double LiveRoomRtmpMedia::audioTimestamp() {
    // Asked from the view's threads; the view is stopped and let go of before the engine goes.
    PlayerProtocol *player = clock_.load();
    if (!player)
        return 0;
    return mode_.load() == 1 ? player->currentTime() : player->absoluteTime();
}

// ---------------------------------------------------------------- camera and pictures

LiveStubCaptureView *LiveRoomRtmpMedia::captureView() const { return view_.data(); }

ui::View *LiveRoomRtmpMedia::videoView() {
    if (!view_) {
        view_ = new LiveStubCaptureView(QRectF(0, 0, 320, 240));
        view_->setHidden(true);
        view_->setDelegate(this);
    }
    return view_.data();
}

void LiveRoomRtmpMedia::startCamera(int mode, bool front, int width, int height, int fps) {
    videoView();
    view_->stopCapture();
    // The values go into the view's setting itself: a setting handed to setMode is taken only
    // when the mode changes, and a new view starts in mode 0, so a singer's camera would run at
    // its default of 10 frames a second, half the room's rate.
    view_->setSettingValue(QStringLiteral("framerate"), fps > 0 ? fps : 15);
    view_->setSettingValue(QStringLiteral("width"), width > 0 ? width : 320);
    view_->setSettingValue(QStringLiteral("height"), height > 0 ? height : 240);
    view_->setSettingValue(QStringLiteral("camera"), front ? QStringLiteral("front") : QStringLiteral("back"));
    view_->setMode(mode, std::nullopt);
    view_->setHidden(false);
    view_->startCapture();
}

void LiveRoomRtmpMedia::setImageSend(const QString &host, int port, const QString &roomText) {
    videoView();
    view_->sendImageUrl = host;
    view_->port = port;
    view_->roomInfoString = roomText;
}

void LiveRoomRtmpMedia::stopCamera() {
    if (view_)
        view_->stopCapture();
}

// ---------------------------------------------------------------- RTMP

void LiveRoomRtmpMedia::connect(const LiveMediaPlan &plan) {
    // Every connect starts from nothing: the old streams and connections go with the old client.
    freeRtmp();
    connects_.fetch_add(1);
    {
        std::lock_guard lock(planLock_);
        plan_ = plan;
    }
    mode_.store(plan.mode);
    connectionStatus_.store(plan.connectionStatus);
    audioRefused_.store(false);
    videoRefused_.store(false);
    if (!LiveMediaPlan::Split{plan.audioBase, plan.audioName}.valid())
        return;
    rtmp::RTMPClientManager::EnableLog(false);
    if (!rtmp::RTMPClientManager::isRunning() && !rtmp::RTMPClientManager::Initialize()) {
        appLog(QStringLiteral("the RTMP client did not start"));
        return;
    }
    rtmp::NetConnection::Client client;
    client.function = &LiveRoomRtmpMedia::onConnectionStatus;
    auto start = [&](std::atomic<rtmp::NetConnection *> &field, const QString &base) {
        auto *c = new rtmp::NetConnection;
        c->setUserData(this);
        field.store(c);
        Variant args;
        if (!c->connect(base.toStdString(), &client, args))
            appLog(QStringLiteral("RTMP connect refused for \"%1\"").arg(base));
    };
    start(connection_, plan.audioBase);
    // Audio and video on one base still take a connection each: nginx-rtmp answers every
    // createStream of a connection with the same stream id, so a second stream on the audio
    // connection fails and takes the connection down with it.
    if (plan.connectionStatus == 1 || plan.connectionStatus == 2)
        start(backup_, plan.videoBase);
    if (plan.mode == 1 && plan.connectionStatus != 0)
        startCamera(1, true, plan.width, plan.height, plan.fps);
}

bool LiveRoomRtmpMedia::isConnected(bool backup) const {
    rtmp::NetConnection *c = (backup ? backup_ : connection_).load();
    return c && c->isConnected() && !(backup ? videoRefused_ : audioRefused_).load();
}

void LiveRoomRtmpMedia::shutDown(int level) {
    logIfMask4("DDDDDDDDD shutDownRTMP before");
    // Streams, then connections: each close is queued for the RTMP thread in that order.
    for (auto *field : {&streamVideo_, &stream_})
        if (rtmp::NetStream *s = field->load())
            s->close(false);
    for (auto *field : {&backup_, &connection_})
        if (rtmp::NetConnection *c = field->load())
            c->close(false);
    if (level >= 1 && level <= 3)
        stopCamera();
    // The turn is over: a listening engine that goes on into the next turn forgets this one's
    // sound and place, so the next song's lyric waits at its start for the next singer's sound.
    if (level == 1 && engine_)
        if (auto *player = dynamic_cast<AudioStubProcess *>(engine_->playerDelegate()))
            player->restartListening();
    if (level == 2 || level == 3)
        stopEngine();
    freeRtmp();
    if (level == 3) {
        if (view_) {
            view_->stopCapture();
            view_->setDelegate(nullptr);
        }
        clock_.store(nullptr);
        if (engine_)
            engine_->getObserver()->removeObserver(&statusObserver_);
        engine_.reset();
    }
    logIfMask4("DDDDDDDDD shutDownRTMP after");
}

void LiveRoomRtmpMedia::freeRtmp() {
    // The client's thread ends first: then nothing runs a handler or touches a stream, and each
    // stream is freed while the connection it points at still exists.
    if (rtmp::RTMPClientManager::isRunning())
        rtmp::RTMPClientManager::ShutDown();
    // A stream's destruction takes its endpoints out of the hub.
    for (auto *field : {&stream_, &streamVideo_})
        delete field->exchange(nullptr);
    for (auto *field : {&backup_, &connection_})
        delete field->exchange(nullptr);
}

void LiveRoomRtmpMedia::onConnectionStatus(rtmp::NetConnection *connection, Variant &event) {
    appLog(QStringLiteral("NetConnection onStatus %1").arg(QString::fromStdString(event.ToString())));
    LiveRoomRtmpMedia *self = roomOf(connection->userData());
    if (!self || codeOf(event) != "NetConnection.Connect.Success")
        return;
    switch (self->connectionStatus_.load()) {
    case 0:
        self->openStream(connection, false);
        break;
    case 1:
    case 2:
        self->openStream(connection, connection == self->backup_.load());
        break;
    default:
        break;
    }
}

bool LiveRoomRtmpMedia::createVideoStream() {
    // Only a connection made for video carries the video stream (one stream per connection): a
    // closed stream is made again on it, the connection stands.
    const int status = connectionStatus_.load();
    if (status != 1 && status != 2)
        return false;
    rtmp::NetConnection *c = backup_.load();
    if (!c || !c->isConnected())
        return false;
    std::lock_guard lock(streamLock_);
    if (rtmp::NetStream *s = streamVideo_.load())
        return s->attach(c, false);
    openStreamLocked(c, true, false);
    return true;
}

void LiveRoomRtmpMedia::closeVideoStream() {
    if (rtmp::NetStream *s = streamVideo_.load())
        s->close(false);
}

void LiveRoomRtmpMedia::openStream(rtmp::NetConnection *connection, bool video) {
    // The RTMP thread: an existing stream is made again on this connection at once.
    std::lock_guard lock(streamLock_);
    openStreamLocked(connection, video, true);
}

void LiveRoomRtmpMedia::openStreamLocked(rtmp::NetConnection *connection, bool video, bool runNow) {
    std::atomic<rtmp::NetStream *> &field = video ? streamVideo_ : stream_;
    if (rtmp::NetStream *s = field.load()) {
        s->attach(connection, runNow);
        return;
    }
    rtmp::NetStream::Client table;   // image data, play status and events keep their logging defaults
    table.onMetaData = &LiveRoomRtmpMedia::ignore;
    table.onTextData = &LiveRoomRtmpMedia::ignore;
    table.onStatus = &LiveRoomRtmpMedia::onStreamStatus;
    table.onStreamCreate = &LiveRoomRtmpMedia::onStreamCreate;
    table.onCodecData = &LiveRoomRtmpMedia::onCodecData;
    auto *s = new rtmp::NetStream(connection, table, "stream");
    s->setUserData(this);
    field.store(s);
}

void LiveRoomRtmpMedia::onStreamCreate(rtmp::NetStream *stream, Variant &event) {
    LiveRoomRtmpMedia *self = roomOf(stream->userData());
    if (!self || !flag(event, "success"))
        return;
    const bool video = stream == self->streamVideo_.load();
    std::string name;
    {
        std::lock_guard lock(self->planLock_);
        name = (video ? self->plan_.videoName : self->plan_.audioName).toStdString();
    }
    if (self->mode_.load() != 1) {
        stream->publish(name, "live", false);
        return;
    }
    // The listener's video switch waits for this stream before it takes another tap.
    if (video)
        self->postVideoStreamCreated();
    stream->play(name, Variant("live"), false);
}

void LiveRoomRtmpMedia::onStreamStatus(rtmp::NetStream *stream, Variant &event) {
    LiveRoomRtmpMedia *self = roomOf(stream->userData());
    if (!self)
        return;
    const std::string code = codeOf(event);
    const bool video = stream == self->streamVideo_.load();
    if (code == "closed" && video)
        self->videoClosings_.fetch_add(1);
    // A publish the server refused (the stream name is somebody else's, ...): nothing reaches the
    // room, and the watchdog sees the turn's connection fall.
    if (self->mode_.load() != 1 && code.rfind("NetStream.Publish.", 0) == 0 && code != "NetStream.Publish.Start") {
        appLog(QStringLiteral("the RTMP server refused the %1 publish: %2").arg(video ? "video" : "audio", QString::fromStdString(code)));
        (video ? self->videoRefused_ : self->audioRefused_).store(true);
        self->publishRefusals_.fetch_add(1);
        return;
    }
    if (code != "NetStream.Publish.Start")
        return;
    rtmp::StreamParam param;
    if (video) {
        std::lock_guard lock(self->planLock_);
        param.type = rtmp::kTypeH264;
        param.width = self->plan_.width;
        param.height = self->plan_.height;
        param.frameRate = self->plan_.fps;
        param.bitRate = self->plan_.bitRate;
        param.quality = uint8_t(self->plan_.quality);
    } else {
        param.type = rtmp::kTypeAAC;
        param.sampleRate = 24000;
        param.bitsPerSample = 16;
        param.channels = 2;
    }
    stream->setStreamParam(param);
    auto *hub = rtmp::StreamPacketHub::getInstance();
    if (!video && stream->audioStub())
        hub->attachOutStub(0, stream->audioStub());
    if (video && stream->videoStub())
        hub->attachOutStub(16, stream->videoStub());
    self->publishStarts_.fetch_add(1);
}

void LiveRoomRtmpMedia::onCodecData(rtmp::NetStream *stream, Variant &event) {
    LiveRoomRtmpMedia *self = roomOf(stream->userData());
    if (!self)
        return;
    auto *hub = rtmp::StreamPacketHub::getInstance();
    if (flag(event, "isaudio") && stream->audioStub())
        hub->attachInStub(1, stream->audioStub());
    if (flag(event, "isvideo") && stream->videoStub())
        hub->attachInStub(17, stream->videoStub());
    self->codecAttaches_.fetch_add(1);
}
