/*
 * Streams raw PCM from one socket connection to the speaker. A server thread accepts connections
 * and hands the newest to peer_; the pool's transfer reads from it, widens the samples and fills
 * the pool, and the graph's render callback empties the pool. Play, stop and the end of a stream
 * run as blocks on dqueue_, which is where status_ changes. An end travels from the closed socket
 * through the pool's end-of-stream result to the render callback, then over events_ to that queue.
 */
#include "AudioTcpPlayer.h"

#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "Dispatch.h"
#include "EngineLog.h"
#include "PoolCallback.h"
#include "RenderEvents.h"
#include "SampleFormat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

using media::AudioBufferList;

// The pool's callbacks are installed before the server thread starts, and creation then waits up
// to 500 times 2 ms, about one second, for the server's outcome. listening_ is set after
// tcpSocket_, so once the wait has seen it, the destructor will find the socket to shut.
AudioTcpPlayer::AudioTcpPlayer(double sampleRate, int tcpPort) : rate_(sampleRate), port_(tcpPort) {
    engine::engineLog("%s %s", "AudioTcpPlayer", "initWithSampleRate:tcpPort:");
    playGraph_ = AudioGraphEx::initWithSpeaker(engine::clientFormat(sampleRate), {&AudioTcpPlayer::renderCallback, this});
    socketPool_ = std::make_unique<AudioProcessPool>(0.01, sampleRate);
    dqueue_ = std::make_unique<fnd::SerialQueue>(QStringLiteral("tcp player"));
    PoolCallback c;
    c.callbackRef = this;
    c.transType = 1;
    c.getBusCount = &busCount;
    c.isOn = &isOn;
    c.transData = &socketTransfer;
    socketPool_->setCallback(c);
    playGraph_->rootNode()->disableOutput(1);
    events_ = std::make_unique<RenderEvents>([this](unsigned) {
        // Handing over to the control queue keeps the end from running in the middle of a play or
        // stop. Several render passes may report the same end; a block that finds the status
        // already changed does nothing. _stop() sets kStopped, but kEnded replaces it before
        // announce(), so the end is what gets announced.
        dqueue_->async([this] {
            if (status_.load() != kPlaying) return;   // stopped meanwhile: the end is no news
            _stop();
            status_ = kEnded;
            announce();
        });
    });
    tcpThread_ = std::thread([this] { initTcpServer(); });
    // Wait until the server listens or has failed; a failure never leaves creation waiting.
    for (int i = 0; i < 500 && !listening_.load() && !serverFailed_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

AudioTcpPlayer::~AudioTcpPlayer() {
    // The render thread posts to events_ until the graph stops: stop first, then end the events
    // thread and run what it handed over.
    dqueue_->sync([this] { _stop(); });
    events_.reset();
    dqueue_->sync([] {});
    // Set before the socket is shut, so the accept that fails as a result ends the loop without
    // being logged as an error.
    tcpDone_ = true;
    const int s = tcpSocket_.exchange(-1);
    if (s >= 0) {
        ::shutdown(s, SHUT_RDWR);
        ::close(s);
    }
    // The server thread can hand over a peer until it is joined, so peer_ is cleared after this.
    if (tcpThread_.joinable()) tcpThread_.join();
    peer_.clear();
    dqueue_.reset();
    playGraph_.reset();
    socketPool_.reset();
}

void AudioTcpPlayer::announce() { didChangeValueForKey(QStringLiteral("status"), fnd::Value(status_.load())); }

void AudioTcpPlayer::barrier() { dqueue_->sync([] {}); }

void AudioTcpPlayer::initTcpServer() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    if (s >= 0) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // local peers only
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        engine::engineLog("bind socket error: %s(errno: %d)\n", std::strerror(errno), errno);
        if (s >= 0) ::close(s);
        serverFailed_ = true;
        tcpReady_ = true;
        return;
    }
    if (::listen(s, 10) < 0) {
        engine::engineLog("listen socket error: %s(errno: %d)\n", std::strerror(errno), errno);
        ::close(s);
        serverFailed_ = true;
        tcpReady_ = true;
        return;
    }
    tcpSocket_ = s;
    listening_ = true;
    while (!tcpDone_.load()) {
        engine::engineLog("%s waiting client", "AudioTcpPlayer");
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0) {
            if (!tcpDone_.load()) engine::engineLog("accept socket error: %s(errno: %d)", std::strerror(errno), errno);
            break;
        }
        // Turns bus 0 back on for the pool after an earlier peer closed, since isOn() reads this
        // flag.
        isClientOff_ = false;
        peer_.replace(c);   // the replaced peer is shut down, closed once no transfer reads it
        engine::engineLog("%s get client %d", "AudioTcpPlayer", c);
    }
    tcpReady_ = true;
}

int AudioTcpPlayer::busCount(void *) { return 1; }

bool AudioTcpPlayer::isOn(void *ref, int bus) {
    return bus == 0 && !static_cast<AudioTcpPlayer *>(ref)->isClientOff_.load();
}

// Fills one request by blocking on the socket until n frames of 4 bytes are in or the connection
// ends. With no peer it reports a full request of zeros and no error, so playback goes on while a
// peer is awaited.
int AudioTcpPlayer::socketTransfer(void *ref, int, std::uint32_t *ioFrames, AudioBufferList *list, std::int64_t *) {
    auto *p = static_cast<AudioTcpPlayer *>(ref);
    const std::uint32_t n = *ioFrames;
    auto *left = static_cast<std::int32_t *>(list->buffers[0].data);
    auto *right = static_cast<std::int32_t *>(list->buffers[1].data);
    const PeerSocket::Ref peer = p->peer_.take();   // held while receiving
    const int fd = peer ? peer->fd : -1;
    if (fd < 0) {
        std::memset(left, 0, std::size_t(n) * 4);
        std::memset(right, 0, std::size_t(n) * 4);
        return 0;
    }
    // The words land in the right buffer first, then spread into both channels.
    auto *raw = reinterpret_cast<char *>(right);
    std::size_t got = 0;
    while (got < std::size_t(n) * 4) {
        const ssize_t r = ::recv(fd, raw + got, std::size_t(n) * 4 - got, 0);
        if (r > 0) {
            got += std::size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        engine::engineLog("clientFd %d closed", fd);
        p->peer_.drop(peer);
        p->isClientOff_ = true;
        break;
    }
    // Only whole frames count. With n = 512 and a close after 1030 bytes, 257 frames are kept, the
    // 2 odd bytes are dropped, the other 255 frames are zeroed, and the short count goes back with
    // end of stream.
    const std::uint32_t frames = std::uint32_t(got / 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::int32_t w;
        // Copied out first, because right[i] overwrites these same four bytes. The low half is the
        // left sample and the high half the right, each scaled by 256: left 1 and right -1 arrive
        // as 0xFFFF0001 and become 256 and -256.
        std::memcpy(&w, raw + std::size_t(i) * 4, 4);
        left[i] = std::int32_t(std::uint32_t(w) << 16) >> 8;
        right[i] = (w >> 8) & ~0xFF;
    }
    std::memset(left + frames, 0, std::size_t(n - frames) * 4);
    std::memset(right + frames, 0, std::size_t(n - frames) * 4);
    if (frames < n) {
        *ioFrames = frames;
        return media::kAudioEndOfStream;
    }
    return 0;
}

int AudioTcpPlayer::renderCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *, std::uint32_t bus,
                                   std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioTcpPlayer *>(ref);
    if (poolReadFrames(p->socketPool_.get(), int(bus), frames, data, nullptr) == media::kAudioEndOfStream) {
        *flags |= media::kRenderOutputIsSilence;
        if (p->status_.load() == kPlaying) p->events_->post(RenderEvents::kEnd);
    }
    return 0;
}

void AudioTcpPlayer::play() {
    // Calls made while one is still waiting in the queue merge into it. The flag is cleared before
    // _play() runs, so a call arriving during the start is queued again and not lost.
    if (playQueued_.exchange(true)) return;
    dqueue_->async([this] {
        playQueued_ = false;
        _play();
        announce();
    });
}

void AudioTcpPlayer::_play() {
    if (status_.load() == kPlaying) return;
    // Without this, isOn() would still report the bus off after a stream that ended by its peer
    // closing. It comes before the pool starts; a peer that connected earlier stays in peer_ and
    // is read from.
    isClientOff_ = false;
    engine::engineLog("start socketPool");
    socketPool_->start();
    engine::engineLog("start playGraph");
    playGraph_->start();
    status_ = kPlaying;
}

void AudioTcpPlayer::stop() {
    if (stopQueued_.exchange(true)) return;
    dqueue_->async([this] {
        stopQueued_ = false;
        _stop();
        announce();
    });
}

void AudioTcpPlayer::_stop() {
    // Only kStopped returns early: an idle or ended player goes through the whole stop, which also
    // drops a peer that was waiting.
    if (status_.load() == kStopped) return;
    const int fd = peer_.clear();   // the shutdown wakes a transfer waiting in receive
    engine::engineLog("close clientFd %d", fd);
    engine::engineLog("stop playGraph");
    playGraph_->stop();
    engine::engineLog("stop socketPool");
    socketPool_->stop();
    status_ = kStopped;
}

void AudioTcpPlayer::record(std::shared_ptr<EngineSong>, const std::string &) {
    engine::engineLog("You cannot do it, default behavior is play");
    play();
}

namespace {
void cannot() { engine::engineLog("You cannot do it"); }
}  // namespace

void AudioTcpPlayer::attachAudio(unsigned, std::shared_ptr<EngineSong>) { cannot(); }
void AudioTcpPlayer::pause() { cannot(); }
void AudioTcpPlayer::resume() { cannot(); }
void AudioTcpPlayer::seek(std::uint64_t, float) { cannot(); }
void AudioTcpPlayer::setProgress(float) { cannot(); }
void AudioTcpPlayer::saveAudio(const std::string &) { cannot(); }
void AudioTcpPlayer::setVolume(unsigned, float) { cannot(); }
void AudioTcpPlayer::setVolume(float) { cannot(); }
bool AudioTcpPlayer::setEffect(unsigned, std::shared_ptr<Effect>) {
    cannot();
    return false;
}
void AudioTcpPlayer::setEffectParam(unsigned, const std::map<std::string, EffectParam> &) { cannot(); }
void AudioTcpPlayer::enableEffect(unsigned, bool) { cannot(); }
void AudioTcpPlayer::setEQParam(int, float) { cannot(); }
