/*
 * Runs the player live over one loopback socket connection, as sender in mode 0 and listener in
 * mode 1. Sending: micTransfer fills the preview pool, songCallback plays it with effects and
 * copies it to the save pool, and saveInput and saver carry that to the peer. Listening: tcpRWLoop
 * moves received bytes to tcpBuffer_, tcpTransfer passes them to the preview pool after a
 * pre-roll, and listenCallback plays them. _record() resets the shared state and sets up the graph
 * for the mode before _start(). The server and receive threads run from creation to destruction,
 * whatever takes come and go.
 */
#include "AudioTcpProcess.h"

#include "AudioFIFO.h"
#include "AudioFIFOBuffer.h"
#include "AudioFile.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "Dispatch.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "NotificationCenter.h"
#include "PoolCallback.h"
#include "RenderEvents.h"
#include "SampleFormat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

using media::AudioBufferList;
using media::AudioTimeStamp;

namespace {

// Marks the accompaniment's first block: eight letters and a closing zero. micTransfer writes all
// 9 bytes, songCallback compares the first 8.
constexpr char kBufBegin[9] = "bufbegin";

}  // namespace

AudioTcpProcess::AudioTcpProcess(double sampleRate, int tcpPort) : AudioProcess(sampleRate), port_(tcpPort) {
    savePool_->setDuration(0.05);
    recordGraphEx_->setRenderSafelyById("mixer", 0, {&AudioTcpProcess::songCallback, this});
    recordGraphEx_->setRenderSafelyById("mixer", 1, {&AudioTcpProcess::songCallback, this});
    setMixerEnable(recordGraphEx_.get(), recordBus_, false);
    // The size is 20 s of 16-bit stereo at 4 bytes a frame, 3,528,000 bytes at 44100 Hz. It has to
    // stay above the longest pre-roll in tcpTransfer, 4 s, or that fill level could not be
    // reached.
    tcpBuffer_ = std::make_unique<AudioFIFO>(3, std::int32_t(sampleRate * 4 * 20));
    // Two samples a frame, so this holds 4096 frames; tcpTransfer enlarges it for a bigger
    // request.
    receiveScratch_.resize(8192);
    tcpThread_ = std::thread([this] { initTcpServer(); });
    tcpRWThread_ = std::thread([this] { tcpRWLoop(); });
    status_ = kIdle;
    announceStatus();
}

// Playback is stopped and the threads joined here because the callbacks and loops use members of
// this class, which are gone by the time the base destructor runs. The server thread is joined
// before the receive thread.
AudioTcpProcess::~AudioTcpProcess() {
    engine::engineLog("AudioTcpProcess dealloc");
    stopLiveOnQueue();
    tcpDone_ = true;
    const int s = tcpSocket_.exchange(-1);
    if (s >= 0) {
        ::shutdown(s, SHUT_RDWR);   // wakes the blocked accept
        ::close(s);
    }
    closeClient();
    if (tcpThread_.joinable()) tcpThread_.join();
    tcpBuffer_->drainOut();
    tcpRWDone_ = true;
    if (tcpRWThread_.joinable()) tcpRWThread_.join();
    stopLiveThreads();
}

// The graph is chosen from mode_ in _record(), but tcpRWLoop and songCallback read it on each
// pass. A change during a take therefore reaches those two at once and the graph with the next
// take.
void AudioTcpProcess::setMode(int mode, int port) {
    if (mode != mode_.load() || port != port_) mode_ = mode;   // the server keeps its creation port
}

void AudioTcpProcess::closeClient() {
    const int fd = peer_.clear();   // closed once no thread still sends on it
    if (fd >= 0) engine::engineLog("close client %d", fd);
}

// ---- server and receive threads ----------------------------------------------------------------

void AudioTcpProcess::initTcpServer() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        engine::engineLog("socket error: %s(errno: %d)\n", std::strerror(errno), errno);
        // _record() looks at this flag and refuses to start a take without a server.
        serverFailed_ = true;
        return;
    }
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // local peers only
    if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        engine::engineLog("bind socket error: %s(errno: %d)\n", std::strerror(errno), errno);
        ::close(s);
        tcpReady_ = false;
        serverFailed_ = true;
        return;
    }
    if (::listen(s, 10) < 0) {
        engine::engineLog("listen socket error: %s(errno: %d)\n", std::strerror(errno), errno);
        ::close(s);
        tcpReady_ = false;
        serverFailed_ = true;
        return;
    }
    tcpSocket_ = s;
    tcpReady_ = true;
    while (!tcpDone_.load()) {
        engine::engineLog("waiting client");
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0) {
            if (!tcpDone_.load()) engine::engineLog("accept socket error: %s(errno: %d)", std::strerror(errno), errno);
            break;
        }
        // A connection can be accepted just as teardown begins. It is closed here and not put into
        // peer_, which the destructor may already have cleared.
        if (tcpDone_.load()) {
            ::close(c);
            break;
        }
        // Sound from the new peer has to build up a pre-roll again before it is played.
        probed_ = false;
        // A new peer replaces the old one, which is shut down and closed once the save thread
        // no longer sends on it (its number is never reused under a send).
        peer_.replace(c);
        engine::engineLog("get client %d", c);
    }
    tcpReady_ = false;
}

void AudioTcpProcess::tcpRWLoop() {
    // The waits in this loop last 200 ms at most, which bounds how late a mode change, a new peer
    // or tcpRWDone_ is noticed.
    char buf[2048];
    int idleSleeps = 0, timeouts = 0;
    while (!tcpRWDone_.load()) {
        const PeerSocket::Ref peer = peer_.take();
        const int fd = peer ? peer->fd : -1;
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int s = status_.load();
            if (s == kPlaying || s == kRecording) {
                // 100 sleeps of 100 ms: the notice goes out about every 10 s while a take runs
                // without a peer. An idle or stopped player resets the count.
                if (++idleSleeps % 100 == 0) fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_nosource"));
            } else {
                idleSleeps = 0;
            }
            continue;
        }
        idleSleeps = 0;
        const int m = mode_.load();
        if (m == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the mic side only sends
            continue;
        }
        if (m != 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        fd_set set;
        // The set and the timeout are rebuilt on each pass because select may overwrite both.
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 100000};
        const int r = ::select(fd + 1, &set, nullptr, nullptr, &tv);
        if (r == 0) {
            // 50 empty waits of 100 ms make 5 s without data from a connected peer. The count then
            // restarts, so a lasting silence is reported every 5 s.
            if (++timeouts >= 50) {
                fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_input_stalled"));
                timeouts = 0;
            }
            continue;
        }
        timeouts = 0;
        if (r < 0) {
            if (errno == EINTR) continue;
            engine::engineLog("select error %s", std::strerror(errno));
            peer_.drop(peer);
            // The next peer begins with the short pre-roll again.
            retryCount_ = 0;
            continue;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            tcpBuffer_->write(buf, std::int32_t(n));   // what does not fit is dropped
        } else {
            engine::engineLog("clientFd %d closed", fd);
            peer_.drop(peer);
            retryCount_ = 0;
        }
    }
}

// ---- transfer records -------------------------------------------------------------------------

int AudioTcpProcess::micTransfer(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                 std::int64_t *outMark) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    SongUnit &u = p->songs_[bus];
    // An empty slot ends at once with no frames.
    if (!u.file && !u.assetReader) {
        *ioFrames = 0;
        return media::kAudioEndOfStream;
    }
    // The first accompaniment block is silence carrying the marker and no file data, so
    // songCallback can tell where the song starts and set its played-frame count to 0 there.
    if (unsigned(bus) == p->songBus_ && !p->hasSentFirstBuf_.load()) {
        media::zeroBufferList(list, *ioFrames);
        std::memcpy(list->buffers[0].data, kBufBegin, sizeof kBufBegin);
        *ioFrames = 512;
        p->hasSentFirstBuf_ = true;
        return 0;
    }
    const std::uint32_t want = *ioFrames;
    int err = transDataPreview(ref, bus, ioFrames, list, outMark);
    // kAudioRenderDone is not counted as the end of the song. Any other error is, whether the data
    // ran out or reading failed, and songCallback later turns it into the music-end event.
    if (err && err != media::kAudioRenderDone) {
        p->hasReachEndOfMusic_ = true;
        engine::engineLog("_transData_Preview preview bus %i is off, size %lu, oldSize %lu", bus,
                          (unsigned long)*ioFrames, (unsigned long)want);
    }
    if (u.file && outMark) {
        // The position is taken after the read and given in milliseconds of the file's own rate:
        // frame 88200 at 44100 Hz gives 2000. A failed tell gives -1.
        const std::int64_t pos = u.file->tell();
        *outMark = pos >= 0 ? std::int64_t(double(pos) * 1000.0 / u.sampleRate) : -1;
    }
    return err;
}

// Moves received PCM into the preview pool in two states. While probed_ is false it returns zero
// frames without an error until the buffer holds the pre-roll; after that it reads on until a read
// comes up short, which sends it back to waiting. The pre-roll is 2 s at first and 4 s after an
// under-run, so at 44100 Hz it waits for 352,800 and then 705,600 bytes.
int AudioTcpProcess::tcpTransfer(void *ref, int, std::uint32_t *ioFrames, AudioBufferList *list, std::int64_t *) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    const double preroll = p->retryCount_.load() >= 1 ? 4.0 : 2.0;
    const std::uint32_t want = *ioFrames;
    AudioFIFOBuffer *fifo = p->tcpBuffer_->CppFifo();
    if (!p->probed_.load() && double(fifo->left()) < preroll * p->graphSampleRate_ * 4) {
        *ioFrames = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));   // pre-rolling: ask again shortly
        return 0;
    }
    p->probed_ = true;
    if (p->receiveScratch_.size() < std::size_t(want) * 2) p->receiveScratch_.resize(std::size_t(want) * 2);
    const std::int32_t got = fifo->read(p->receiveScratch_.data(), std::int32_t(want * 4));
    // A short read is an under-run. The frames that did arrive are still handed on below, and the
    // value posted is the pre-roll just used, so the first under-run reports 2 although the next
    // wait is 4 s.
    if (got < std::int32_t(want * 4)) {
        p->probed_ = false;
        p->bufRcved_ = false;
        ++p->retryCount_;
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffering"), nullptr, fnd::Value(int(preroll)));
    } else if (!p->bufRcved_.load()) {
        // Posted on the first full read after a pre-roll; bufRcved_ keeps the following reads
        // quiet until the next under-run.
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffer_recieved"));
        p->bufRcved_ = true;
    }
    const std::uint32_t frames = std::uint32_t(got / 4);
    engine::convert16ToEngine(p->receiveScratch_.data(), frames, list, 0);
    *ioFrames = frames;
    if (frames == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

// ---- render callbacks -------------------------------------------------------------------------

int AudioTcpProcess::songCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                  std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    // Bus 0 stands for the whole render pass, so a pass over both buses counts once.
    if (bus == 0) p->renderTicks_.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t got = 0;
    if (poolReadFrames(p->previewPool_.get(), int(bus), frames, data, &got) == media::kAudioEndOfStream) {
        *flags |= media::kRenderOutputIsSilence;
        if (bus == p->songBus_ && p->mode_.load() == 0) {
            // The pool running dry is the song's end only if a song is attached, its reading has
            // ended and the marker went out. Clearing hasReachEndOfMusic_ keeps later passes from
            // posting the same end again.
            if (p->hasSong_[bus].load() && p->hasReachEndOfMusic_.load() && p->hasSentFirstBuf_.load()) {
                media::zeroBufferList(data, frames);
                p->hasReachEndOfMusic_ = false;
                p->events_->post(kMusicEnd);
            }
            p->framePlayed_ = 0;
        }
    } else if (bus == p->songBus_) {
        p->framePlayed_ += p->hasSong_[bus].load() ? got : 0;
        // The marker block is replaced by silence before effects or the save pool see it, and the
        // frames just added for it are taken back.
        if (std::memcmp(data->buffers[0].data, kBufBegin, 8) == 0) {
            *flags |= media::kRenderOutputIsSilence;
            media::zeroBufferList(data, frames);
            p->framePlayed_ = 0;
        }
    }
    p->doEffect(bus, data, frames);
    // The full frame count is written even when the pool gave less or ended, so both buses advance
    // by the same amount in the save pool and stay in step.
    if (p->recordEnable_.load()) poolWriteFrames(p->savePool_.get(), int(bus), frames, data, nullptr);
    return 0;
}

int AudioTcpProcess::listenCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                    std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    if (bus == 0) p->renderTicks_.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t got = 0;
    poolReadFrames(p->previewPool_.get(), int(bus), frames, data, &got);
    if (got == 0) *flags |= media::kRenderOutputIsSilence;
    return 0;
}

int AudioTcpProcess::saveInput(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                               std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    // With no peer the save pool is left unread and the mixer gets silence.
    if (p->peer_.has()) {
        poolReadFrames(p->savePool_.get(), int(bus), frames, data, nullptr);
    } else {
        media::zeroBufferList(data, frames);
        *flags |= media::kRenderOutputIsSilence;
    }
    return 0;
}

int AudioTcpProcess::saver(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                           AudioBufferList *data) {
    auto *p = static_cast<AudioTcpProcess *>(ref);
    // kAudioRenderDone tells the caller that sending is over; the other exits return 0.
    if (!p->recordEnable_.load()) return media::kAudioRenderDone;
    const PeerSocket::Ref peer = p->peer_.take();   // held while sending: its number stays this peer's
    const int fd = peer ? peer->fd : -1;
    if (fd < 0) {
        // No peer: nothing is mixed or sent; do not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    if (p->sendBuffer_.size() < std::size_t(frames) * 2) p->sendBuffer_.resize(std::size_t(frames) * 2);
    const std::uint32_t n = engine::convertEngineTo16(data, 0, frames, p->sendBuffer_.data());
    const char *bytes = reinterpret_cast<const char *>(p->sendBuffer_.data());
    std::size_t left = std::size_t(n) * 4;
    while (left > 0 && p->recordEnable_.load()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error where a signal could end the
        // process. MSG_DONTWAIT keeps a slow peer from blocking here, so the loop sees
        // recordEnable_ go off between tries. A partial send continues where it stopped: of 512
        // frames, 2048 bytes, with 1500 taken, the next try sends the remaining 548.
        const ssize_t sent = ::send(fd, bytes, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            left -= std::size_t(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            break;   // the peer went away: give this pass up
        }
    }
    return 0;
}

// ---- control ----------------------------------------------------------------------------------

void AudioTcpProcess::onRenderEvents(unsigned bits) {
    // The render thread raises only a bit; the notification is posted from the main thread. The
    // bit is removed before the rest goes to the base class.
    if (bits & kMusicEnd) {
        fnd::mainAsync([] {
            engine::engineLog("audiotcp music end");
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
        });
    }
    AudioProcess::onRenderEvents(bits & ~kMusicEnd);
}

void AudioTcpProcess::_record(std::shared_ptr<EngineSong> recorder, const std::string &) {
    engine::engineLog("starting record");
    // The old take is stopped before the receive buffer and the counters are reset, since its
    // transfer uses them.
    _stop();
    probed_ = false;
    tcpBuffer_->reset();
    retryCount_ = 0;
    lastError_ = kErrorNone;
    if (serverFailed_.load()) {
        lastError_ = kErrorDevice;   // no server: nothing can be sent or received
        return;
    }
    const int m = mode_.load();
    // Both flags are cleared before the graph is set up, so the first accompaniment transfer sends
    // a new marker and an end left from the last song is not reported.
    if (m == 0) {
        hasSentFirstBuf_ = false;
        hasReachEndOfMusic_ = false;
        setUpLiveMic(std::move(recorder), {&AudioTcpProcess::songCallback, this}, &micTransfer,
                     {&AudioTcpProcess::saveInput, this}, {&AudioTcpProcess::saver, this}, 0);
    } else if (m == 1) {
        // The listener needs no song, so the recorder passed in is not used.
        setUpLiveAudience({&AudioTcpProcess::listenCallback, this}, &tcpTransfer, 0.01);
    } else {
        return;
    }
    _start();
}

void AudioTcpProcess::_start() { startLive(); }

void AudioTcpProcess::_stop() {
    const int s = status_.load();
    if (s == kStopped) return;
    // The graphs stop before the preview pool, whose frames their callbacks read.
    if (s == kRecording || s == kPaused || s == kPlaying) {
        stopLiveGraphs();
        closeClient();   // a running take ends with its peer; an idle player keeps a waiting peer
    }
    engine::engineLog("stop previewPool");
    previewPool_->stop();
    finishLiveStop();
}

void AudioTcpProcess::_seek(std::int64_t frame, float seconds) { seekLive(frame, seconds); }

// A live stream has no position to hold, so pausing takes the same path as stopping.
void AudioTcpProcess::pause() { stop(); }

float AudioTcpProcess::progress() const { return liveProgress(); }
