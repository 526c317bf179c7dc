// One RTMP stream of a NetConnection: created on the server, then playing or publishing, with a
// table of eight callbacks for its events. Its two hub endpoints (audio and video NetStreamStub)
// are producers of the played media or consumers of the published media.
//
// Threads: the network operations follow the connection's run-now rule. A consumer stub's
// deliver runs on the producer's thread and only posts; the fields it reads (connection, stream
// id) are atomic, and `reset` takes each stub's owner away under the stub's own lock before it
// detaches it, so a delivery under way ends before the stream forgets its stubs.
#pragma once

#include "StreamParam.h"
#include "StreamStub.h"
#include "Variant.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace app_rtmpclient {

class NetConnection;
class StreamAVPacket;

class NetStream {
public:
    class Client {
    public:
        using Function = void (*)(NetStream *stream, Variant &event);
        Client();
        static void defaultCallbackFun(NetStream *stream, Variant &event);
        Function onMetaData, onImageData, onPlayStatus, onTextData, onStatus, onEvent, onStreamCreate, onCodecData;
    };

    class NetStreamStub : public StreamStub {
    public:
        explicit NetStreamStub(NetStream *owner);
        void getParam(StreamParam &param) override;
        void param(StreamParam &param) { getParam(param); }
        void setParam(const StreamParam &param);
        // A published packet from the hub: posted to the RTMP thread; false once the owner let go.
        bool deliver(StreamAVPacket *packet) override;
        void forgetOwner();

    private:
        std::mutex _ownerLock;
        NetStream *_owner;
        StreamParam _param;
    };

    NetStream(NetConnection *connection, const Client &client, const std::string &name = "");
    virtual ~NetStream();
    NetStream(const NetStream &) = delete;
    NetStream &operator=(const NetStream &) = delete;

    bool attach(NetConnection *connection, bool runNow);
    bool close(bool runNow);
    bool play(const std::string &name, const Variant &parameters, bool runNow);
    bool publish(const std::string &name, const std::string &type, bool runNow);
    bool send(const std::string &functionName, const Variant &parameters, bool runNow);
    bool sendTextData(const std::string &text, bool runNow);
    bool sendMedia(const StreamAVPacket &packet, bool runNow = false);
    bool pushMedia(StreamAVPacket *packet, bool isAudio);
    void setStreamParam(const StreamParam &param);
    NetStreamStub *audioStub() const { return _audioStub; }
    NetStreamStub *videoStub() const { return _videoStub; }
    // Drops the stub of one kind (the played stream lost that kind).
    void dropStub(bool audio);
    void dispatchEvent(const std::string &name, Variant &event);
    // What the played stream's metadata said (0 when it said nothing): whole frames a second, and
    // the audio's bits a second. The codec notices put them into the stubs' formats.
    int32_t metaFrameRate() const { return _metaFrameRate.load(); }
    int32_t metaAudioBitRate() const { return _metaAudioBitRate.load(); }
    void reset();

    void setUserData(void *data) { _userData.store(data); }
    void *userData() const { return _userData.load(); }
    uint32_t localId() const { return _localId; }
    uint32_t requestId() const { return _requestId.load(); }
    uint64_t streamId() const { return _streamId.load(); }
    void setStreamId(uint64_t streamId) { _streamId.store(streamId); }
    const std::string &name() const { return _name; }
    NetConnection *connection() const { return _connection.load(); }
    // Shared with the played stream's sink, which may outlive this object inside the RTMP layer:
    // it holds this pointer, cleared when the stream is destroyed.
    std::shared_ptr<NetStream *> selfReference() const { return _self; }

private:
    // The connection when it is connected, else null; read once, so a reset on the RTMP thread
    // cannot take it away half-way through a post from another thread.
    NetConnection *connected() const;
    Variant header(const char *type, const NetConnection *connection) const;
    void releaseStub(NetStreamStub *&stub);

    uint32_t _localId;
    Client *_callbacks;
    std::atomic<NetConnection *> _connection{nullptr};
    std::atomic<uint64_t> _streamId{0};
    std::atomic<uint32_t> _requestId{0};
    std::string _name;
    NetStreamStub *_audioStub = nullptr;
    NetStreamStub *_videoStub = nullptr;
    std::atomic<void *> _userData{nullptr};
    // The connection an attach was posted to, while the RTMP thread has not run it yet.
    std::atomic<NetConnection *> _attaching{nullptr};
    std::shared_ptr<NetStream *> _self;
    std::atomic<int32_t> _metaFrameRate{0};
    std::atomic<int32_t> _metaAudioBitRate{0};

    void noteMetaData(const Variant &meta);
};

}  // namespace app_rtmpclient
