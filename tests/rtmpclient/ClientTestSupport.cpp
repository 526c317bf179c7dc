/*
 * Turns the client's callbacks into lists that a test can wait on. Each static callback finds its
 * recorder through the user data of the connection or stream, runs the test's hook and then
 * appends the event under the recorder's lock. The wait functions poll copies of those lists until
 * a match turns up or the time runs out. User data and hooks must therefore be in place before the
 * first event can arrive.
 */
#include "ClientTestSupport.h"

#include "Logger.h"
#include "RTMPClientManager.h"
#include "StreamAVPacket.h"
#include "TestSupport.h"

namespace clienttest {

using app_rtmpclient::NetConnection;
using app_rtmpclient::NetStream;

// Held by both the LogCapture and its log location, so lines can still be written after the one is
// gone and read after the other is freed.
struct LogCapture::Shared {
    std::mutex lock;
    std::vector<std::string> lines;
};

namespace {
class CaptureLocation : public BaseLogLocation {
public:
    explicit CaptureLocation(std::shared_ptr<LogCapture::Shared> shared)
        : BaseLogLocation(Variant()), _shared(std::move(shared)) {
        SetLevel(_FINEST_);
    }
    // Lines may come from the RTMP thread while the test reads, hence the lock; the level and
    // source position are dropped.
    void Log(int32_t, const std::string &, uint32_t, const std::string &, const std::string &message) override {
        std::lock_guard lock(_shared->lock);
        _shared->lines.push_back(message);
    }

private:
    std::shared_ptr<LogCapture::Shared> _shared;
};
}  // namespace

LogCapture::LogCapture() : _shared(std::make_shared<Shared>()) { Logger::AddLogLocation(new CaptureLocation(_shared)); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(_shared->lock);
    return _shared->lines;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
int LogCapture::count(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines())
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

ClientRun::ClientRun() {
    app_rtmpclient::RTMPClientManager::EnableLog(false);
    started = app_rtmpclient::RTMPClientManager::Initialize();
}

ClientRun::~ClientRun() {
    // A test may have called ShutDown itself.
    if (app_rtmpclient::RTMPClientManager::isRunning())
        app_rtmpclient::RTMPClientManager::ShutDown();
}

ConnectionRecorder::ConnectionRecorder() { connection.setUserData(this); }

ConnectionRecorder::~ConnectionRecorder() = default;

NetConnection::Client ConnectionRecorder::client() {
    NetConnection::Client c;
    c.function = &ConnectionRecorder::callback;
    return c;
}

void ConnectionRecorder::callback(NetConnection *connection, Variant &event) {
    auto *self = static_cast<ConnectionRecorder *>(connection->userData());
    // As for streams: counted once the hook has run, kept as it arrived.
    Variant arrived = event;
    // The hook runs without the lock, so it may connect again or read events() without
    // deadlocking.
    if (self->hook)
        self->hook(connection, event);
    // Both lists grow under one lock, so equal indexes describe the same event.
    std::lock_guard lock(self->_lock);
    self->_events.push_back(std::move(arrived));
    self->_threads.push_back(std::this_thread::get_id());
}

bool ConnectionRecorder::connect(const std::string &url, Variant parameters) {
    NetConnection::Client c = client();
    return connection.connect(url, &c, parameters);
}

std::vector<Variant> ConnectionRecorder::events() const {
    std::lock_guard lock(_lock);
    return _events;
}

std::vector<std::thread::id> ConnectionRecorder::threads() const {
    std::lock_guard lock(_lock);
    return _threads;
}

// Looks through the whole record, so a match that arrived before the call returns at once; events
// without a string code, such as islive ones, are passed over.
bool ConnectionRecorder::waitCode(const std::string &code, double seconds) {
    return sv::test::waitUntil(
        [&] {
            for (const Variant &e : events())
                if (e["code"].IsString() && std::string(e["code"]) == code)
                    return true;
            return false;
        },
        seconds);
}

int ConnectionRecorder::countKey(const std::string &key) const {
    int n = 0;
    for (const Variant &e : events())
        if (e.HasKey(key))
            ++n;
    return n;
}

// Presence is enough: an islive of false satisfies it too.
bool ConnectionRecorder::waitKey(const std::string &key, double seconds) {
    return sv::test::waitUntil([&] { return countKey(key) > 0; }, seconds);
}

StreamRecorder::~StreamRecorder() = default;

namespace {
// The order is tied to the indexes in table(): recordAs<3> records under "onTextData". Changing
// one side alone files events under the wrong name.
const char *const kNames[] = {"onMetaData", "onImageData", "onPlayStatus", "onTextData",
                              "onStatus",   "onEvent",     "onStreamCreate", "onCodecData"};
template <int N>
void recordAs(NetStream *stream, Variant &event) {
    static_cast<StreamRecorder *>(stream->userData())->record(kNames[N], stream, event);
}
}  // namespace

NetStream::Client StreamRecorder::table() {
    NetStream::Client t;
    t.onMetaData = &recordAs<0>;
    t.onImageData = &recordAs<1>;
    t.onPlayStatus = &recordAs<2>;
    t.onTextData = &recordAs<3>;
    t.onStatus = &recordAs<4>;
    t.onEvent = &recordAs<5>;
    t.onStreamCreate = &recordAs<6>;
    t.onCodecData = &recordAs<7>;
    return t;
}

void StreamRecorder::create(NetConnection *connection) {
    // When called from a connection hook, as OneStreamClient does, this runs on the RTMP thread,
    // so the posted attach waits until the user data is set.
    stream = std::make_unique<NetStream>(connection, table(), "");
    stream->setUserData(this);
}

void StreamRecorder::record(const std::string &name, NetStream *s, Variant &event) {
    // The event is counted only once its hook has run, so a test that waits for it also sees
    // what the hook did; it is kept as it arrived.
    Variant arrived = event;
    if (hook)
        hook(s, name, event);
    std::lock_guard lock(_lock);
    _events.emplace_back(name, std::move(arrived));
}

std::vector<std::pair<std::string, Variant>> StreamRecorder::events() const {
    std::lock_guard lock(_lock);
    return _events;
}

int StreamRecorder::count(const std::string &name, const std::string &code) const {
    int n = 0;
    for (const auto &[eventName, event] : events())
        if (eventName == name && (code.empty() || (event["code"].IsString() && std::string(event["code"]) == code)))
            ++n;
    return n;
}

// Counts from the start of the recording, so a second wait for the same event needs a higher
// `times`.
bool StreamRecorder::wait(const std::string &name, const std::string &code, int times, double seconds) {
    return sv::test::waitUntil([&] { return count(name, code) >= times; }, seconds);
}

void WithNginx::SetUp() {
    std::string error;
    if (!nginx.Start(error))
        GTEST_SKIP() << error;
}

std::unique_ptr<app_rtmpclient::StreamAVPacket> packetOf(int32_t type, const std::vector<uint8_t> &bytes, double pts,
                                                         double dts, bool key) {
    using app_rtmpclient::StreamAVPacket;
    auto packet = std::make_unique<StreamAVPacket>(type);
    StreamAVPacket::AVData *data = StreamAVPacket::AVData::alloc();
    data->init(1, int32_t(bytes.size()));
    // An empty vector may have a null data pointer, so nothing is written and the buffer stays at
    // size 0.
    if (!bytes.empty())
        data->write(0, bytes.data(), int32_t(bytes.size()));
    packet->setData(data, false);
    data->release();
    packet->setPts(pts);
    packet->setDts(dts);
    packet->setKeyFrame(key);
    return packet;
}

// Chains connect success, stream creation and then publish or play, each step started from the
// event before it. The hooks are set here, so the caller just has to connect. The first one
// captures this, so the object must stay where it is.
OneStreamClient::OneStreamClient(bool publish) {
    connection.hook = [this](NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success")
            stream.create(c);
    };
    stream.hook = [publish](NetStream *s, const std::string &name, Variant &) {
        if (name != "onStreamCreate")
            return;
        if (publish)
            s->publish("cam", "live", false);
        else
            s->play("cam", Variant("live"), false);
    };
}

std::string eventCode(const Variant &event) {
    return event["code"].IsString() ? std::string(event["code"]) : "";
}

// The path needs its own leading slash; an empty one gives a URL without an application.
std::string liveUrl(uint16_t port, const std::string &path) {
    return "rtmp://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace clienttest
