#include "MediaPlayer.h"

#include "AudioFile.h"
#include "AudioSession.h"
#include "RemoteIOUnit.h"
#include "Scheduler.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

namespace {
constexpr std::uint32_t kRingFrames = 1u << 15;   // about 0.74 s at 44100 Hz
constexpr std::uint32_t kReadChunk = 1024;
}  // namespace

bool MediaPlayer::Time::isNumeric() const { return valid && !indefinite && std::isfinite(seconds); }

struct MediaPlayer::Impl {
    double rate = 44100;   // the device's rate; the client format of the item
    std::unique_ptr<AudioFile> file;
    bool hasItem = false;
    ItemStatus status = kItemUnknown;
    int error = 0;
    double duration = 0;          // seconds
    std::int64_t totalFrames = 0; // at the device rate

    std::unique_ptr<RemoteIOUnit> unit;
    bool playing = false;
    std::string deviceError;

    // Ring buffer: written by the reader thread, drained by the render callback.
    std::vector<float> ring[2];
    std::atomic<std::uint64_t> writeIndex{0}, readIndex{0};
    std::atomic<bool> eof{false}, ended{false};
    std::atomic<std::uint64_t> played{0};   // frames the device took since baseFrame
    std::int64_t baseFrame = 0;             // device-rate frame where the ring starts

    std::thread reader;
    std::atomic<bool> readerStop{false};
    std::mutex readerLock;
    std::condition_variable readerWake;

    std::vector<std::shared_ptr<TimeObserver>> observers;

    static int render(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                      AudioBufferList *io);
    void readLoop();
    void startReader();
    void stopReader();
    bool ensureUnit();
    void stopUnit();
    double timeNow() const;
};

class MediaPlayer::TimeObserver {
public:
    MediaPlayer *player = nullptr;
    std::function<void(Time)> block;
    fnd::Timer timer;
};

// ---- real time ------------------------------------------------------------------------------

int MediaPlayer::Impl::render(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t,
                              std::uint32_t frames, AudioBufferList *io) {
    auto *self = static_cast<Impl *>(ref);
    const std::uint64_t r = self->readIndex.load(std::memory_order_relaxed);
    const std::uint64_t w = self->writeIndex.load(std::memory_order_acquire);
    const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(w - r, frames));
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) {
        auto *dst = static_cast<float *>(io->buffers[c].data);
        const float *src = self->ring[c].data();
        for (std::uint32_t i = 0; i < n; ++i) dst[i] = src[(r + i) & (kRingFrames - 1)];
        std::memset(dst + n, 0, sizeof(float) * (frames - n));
        io->buffers[c].dataByteSize = frames * 4;
    }
    self->readIndex.store(r + n, std::memory_order_release);
    self->played.fetch_add(n, std::memory_order_relaxed);
    if (n < frames && self->eof.load(std::memory_order_acquire)) self->ended.store(true, std::memory_order_release);
    if (n == 0 && flags) *flags |= kRenderOutputIsSilence;
    return kAudioNoErr;
}

// ---- reader thread --------------------------------------------------------------------------

void MediaPlayer::Impl::readLoop() {
    std::vector<float> chunk[2];
    chunk[0].resize(kReadChunk);
    chunk[1].resize(kReadChunk);
    while (!readerStop.load()) {
        const std::uint64_t w = writeIndex.load(std::memory_order_relaxed);
        const std::uint64_t space = kRingFrames - (w - readIndex.load(std::memory_order_acquire));
        if (eof.load() || space < kReadChunk) {
            std::unique_lock<std::mutex> lock(readerLock);
            readerWake.wait_for(lock, std::chrono::milliseconds(5), [&] { return readerStop.load(); });
            continue;
        }
        AudioBufferList list;
        list.numberBuffers = 2;
        for (int c = 0; c < 2; ++c) {
            list.buffers[c].numberChannels = 1;
            list.buffers[c].dataByteSize = kReadChunk * 4;
            list.buffers[c].data = chunk[c].data();
        }
        std::uint32_t n = kReadChunk;
        if (file->read(&n, &list) != kAudioNoErr || n == 0) {
            eof.store(true, std::memory_order_release);
            continue;
        }
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < n; ++i) ring[c][(w + i) & (kRingFrames - 1)] = chunk[c][i];
        writeIndex.store(w + n, std::memory_order_release);
    }
}

void MediaPlayer::Impl::startReader() {
    if (reader.joinable() || !file) return;
    readerStop = false;
    reader = std::thread([this] { readLoop(); });
}

void MediaPlayer::Impl::stopReader() {
    if (!reader.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(readerLock);
        readerStop = true;
    }
    readerWake.notify_all();
    reader.join();
}

// ---- device ---------------------------------------------------------------------------------

bool MediaPlayer::Impl::ensureUnit() {
    if (unit) return true;
    unit = std::make_unique<RemoteIOUnit>();
    const AudioStreamFormat f = AudioStreamFormat::floatNonInterleaved(rate, 2);
    unit->setStreamFormat(kScopeInput, 0, f);
    unit->setStreamFormat(kScopeOutput, 0, f);
    unit->setRenderCallback(0, {&Impl::render, this});
    if (unit->initialize() != kAudioNoErr) {
        unit.reset();
        return false;
    }
    return true;
}

void MediaPlayer::Impl::stopUnit() {
    if (unit) unit->stop();   // returns once no callback runs
}

double MediaPlayer::Impl::timeNow() const {
    const double t = double(baseFrame + std::int64_t(played.load())) / rate;
    return std::min(t, duration);
}

// ---- player ---------------------------------------------------------------------------------

MediaPlayer::MediaPlayer() : d(std::make_unique<Impl>()) {
    d->rate = AudioSession::shared().currentSampleRate();
    d->ring[0].assign(kRingFrames, 0.0f);
    d->ring[1].assign(kRingFrames, 0.0f);
}

MediaPlayer::MediaPlayer(const std::string &path) : MediaPlayer() { replaceCurrentItem(path); }

MediaPlayer::~MediaPlayer() {
    for (auto &o : d->observers) {
        o->timer.invalidate();
        o->player = nullptr;
    }
    d->stopUnit();
    d->stopReader();
    d->unit.reset();
}

int MediaPlayer::replaceCurrentItem(const std::string &path) {
    pause();
    d->stopReader();
    d->file.reset();
    d->hasItem = !path.empty();
    d->status = kItemUnknown;
    d->error = 0;
    d->duration = 0;
    d->totalFrames = 0;
    d->baseFrame = 0;
    d->played = 0;
    d->writeIndex = 0;
    d->readIndex = 0;
    d->eof = false;
    d->ended = false;
    if (path.empty()) return kAudioNoErr;
    std::unique_ptr<AudioFile> file;
    int err = AudioFile::openURL(path, &file);
    if (err == kAudioNoErr) err = file->setClientDataFormat(AudioStreamFormat::floatNonInterleaved(d->rate, 2));
    const std::int64_t fileFrames = err == kAudioNoErr ? file->fileLengthFrames() : 0;
    const double fileRate = err == kAudioNoErr ? file->fileDataFormat().sampleRate : 0;
    if (err == kAudioNoErr && (fileFrames <= 0 || fileRate <= 0)) err = kAudioFileInvalid;
    if (err != kAudioNoErr) {
        d->status = kItemFailed;
        d->error = err;
        return err;
    }
    d->file = std::move(file);
    d->duration = double(fileFrames) / fileRate;
    d->totalFrames = std::int64_t(std::llround(d->duration * d->rate));
    d->status = kItemReadyToPlay;
    return kAudioNoErr;
}

bool MediaPlayer::hasItem() const { return d->hasItem; }
MediaPlayer::ItemStatus MediaPlayer::itemStatus() const { return d->status; }
int MediaPlayer::itemError() const { return d->error; }

MediaPlayer::Time MediaPlayer::itemDuration() const {
    return d->status == kItemReadyToPlay ? Time::at(d->duration) : Time::invalid();
}

void MediaPlayer::checkEnd() {
    if (d->playing && d->ended.load()) {
        d->stopUnit();
        d->playing = false;
    }
}

void MediaPlayer::play() {
    checkEnd();
    if (d->status != kItemReadyToPlay || d->playing || d->ended.load()) return;
    d->startReader();
    if (!d->ensureUnit()) return;
    if (d->unit->start() != kAudioNoErr) {
        d->deviceError = d->unit->lastDeviceError();
        return;
    }
    d->deviceError = d->unit->lastDeviceError();
    d->playing = true;
}

void MediaPlayer::pause() {
    if (!d->playing) return;
    d->stopUnit();
    d->playing = false;
}

float MediaPlayer::rate() const { return d->playing && !d->ended.load() ? 1.0f : 0.0f; }

bool MediaPlayer::reachedEnd() const { return d->ended.load(); }

std::string MediaPlayer::deviceError() const { return d->deviceError; }

int MediaPlayer::seek(double seconds) {
    if (d->status != kItemReadyToPlay) return kAudioUnitCannotDoNow;
    checkEnd();
    const bool wasPlaying = d->playing;
    pause();
    d->stopReader();
    seconds = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, d->duration);
    const double fileRate = d->file->fileDataFormat().sampleRate;
    int err = d->file->seek(std::int64_t(std::llround(seconds * fileRate)));
    d->baseFrame = std::int64_t(std::llround(seconds * d->rate));
    d->played = 0;
    d->writeIndex = 0;
    d->readIndex = 0;
    d->eof = err != kAudioNoErr || seconds >= d->duration;
    d->ended = d->eof.load();
    if (wasPlaying) play();
    return err;
}

MediaPlayer::Time MediaPlayer::currentTime() const {
    return d->status == kItemReadyToPlay ? Time::at(d->timeNow()) : Time::invalid();
}

MediaPlayer::TimeObserverHandle MediaPlayer::addPeriodicTimeObserver(double interval, QObject *owner,
                                                                     std::function<void(Time)> block) {
    if (!(interval > 0) || !block) return nullptr;
    auto o = std::make_shared<TimeObserver>();
    o->player = this;
    o->block = std::move(block);
    TimeObserver *raw = o.get();
    o->timer.start(owner, interval, true, [raw] {
        MediaPlayer *p = raw->player;
        if (!p) return;
        const bool wasPlaying = p->d->playing;
        p->checkEnd();   // the tick that finds the end still reports the end time
        if (!wasPlaying) return;
        const auto block = raw->block;   // the block may remove its own observer
        block(p->currentTime());
    });
    d->observers.push_back(o);
    return o;
}

void MediaPlayer::removeTimeObserver(const TimeObserverHandle &observer) {
    if (!observer) return;
    auto it = std::find(d->observers.begin(), d->observers.end(), observer);
    if (it == d->observers.end()) return;
    observer->timer.invalidate();
    observer->player = nullptr;
    d->observers.erase(it);
}

int MediaPlayer::timeObserverCount() const { return int(d->observers.size()); }

}  // namespace media
