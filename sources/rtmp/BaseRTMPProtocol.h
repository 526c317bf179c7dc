// The RTMP chunk stream in both directions, its control messages, the stream slots (ids 1..255)
// and the table of commands awaiting an answer. Every byte from the peer is treated as hostile:
// messages, chunk sizes and the sum of partly received messages are capped, nothing is allocated
// from a declared length before the bytes arrive, and a malformed chunk ends the connection with a
// reason (GetLastError). A malformed command is logged and ignored unless it is an answer the
// connection waits for.
//
// Outbound bytes are bounded too, for a server that stops reading: when the media waiting to be
// written spans more than "maxQueueSeconds" (connection parameter, 3 s), video is dropped up to
// the next key frame that finds the queue below that again (counted, and logged once per run);
// when it spans twice that, or the queue holds more than "maxQueueBytes" (32 MB), the connection
// ends with a reason. Commands and control messages are never dropped, but they count in the same
// bound: one that would take the queue past "maxQueueBytes" ends the connection with a reason (a
// server that pings without end while it reads a trickle).
//
// Deadlines, each a connection parameter in seconds: the handshake and every answer to connect,
// createStream, publish and play must come within "answerTimeout" (10 s) of the request, however
// many pings or notifications the server sends meanwhile (the answer to a publish or play is its
// status, the first onStatus on its stream: a "_result" does not do); a played stream must bring its first
// media within "mediaTimeout" (10 s) of its start, and media whose timestamps move on within as
// long of the last. A deadline that passes ends the connection with a one-line reason.
#pragma once

#include "BaseProtocol.h"
#include "IOBuffer.h"

#include <chrono>
#include <deque>
#include <map>
#include <vector>

class BaseInStream;
class BaseOutNetRTMPStream;
class BaseRTMPAppProtocolHandler;
class BaseStream;
class InNetRTMPStream;
class RTMPStream;

class BaseRTMPProtocol : public BaseProtocol {
public:
    static constexpr uint32_t kMaxStreams = 256;          // ids 1..255
    static constexpr uint32_t kMaxMessageLength = 8 << 20; // the 24-bit field allows 16 MB
    static constexpr uint32_t kMaxChunkSize = 16 << 20;
    static constexpr uint32_t kMaxChunkStreams = 1024;    // chunk stream ids in use at once
    static constexpr uint32_t kDefaultChunkSize = 128;
    static constexpr uint32_t kMaxPartialBytes = 16 << 20; // all partly received messages together
    static constexpr double kDefaultMaxQueueSeconds = 3;
    static constexpr uint32_t kDefaultMaxQueueBytes = 32 << 20;
    static constexpr double kDefaultAnswerTimeout = 10;
    static constexpr double kDefaultMediaTimeout = 10;

    explicit BaseRTMPProtocol(uint64_t type);
    ~BaseRTMPProtocol() override;

    bool Initialize(const Variant &parameters) override;
    void SetApplication(BaseClientApplication *application) override;
    IOBuffer *GetOutputBuffer() override { return &_outputBuffer; }
    bool SignalInputData(IOBuffer &buffer) override;
    // An answer is owed: the handshake, or a connect, createStream, publish or play not yet
    // answered (a publish or play is answered by the first onStatus on its stream).
    bool AwaitingData() const override;
    std::chrono::steady_clock::time_point AwaitingSince() const override;
    // A played stream is open: the server owes a steady flow of messages.
    bool IsReceivingMedia() const override;
    std::string OverdueReason(std::chrono::steady_clock::time_point now) override;
    void ReleaseResources() override;

    // Messages out. SendMessage serialises a message map; SendRawMessage sends a ready body.
    bool SendMessage(Variant &message);
    bool SendRawMessage(uint32_t channelId, uint32_t messageType, uint32_t streamId, uint32_t timestamp,
                        const uint8_t *data, uint32_t length);
    // Sends Set Chunk Size and uses the new size for everything after it.
    bool SetOutboundChunkSize(uint32_t chunkSize);
    uint32_t GetOutboundChunkSize() const { return _outboundChunkSize; }
    uint32_t GetInboundChunkSize() const { return _inboundChunkSize; }
    bool IsHandshakeCompleted() const { return _handshakeCompleted; }
    uint64_t GetRxBytes() const { return _rxBytes; }

    // The outbound queue: bytes not yet taken by the socket, and the span of media timestamps in
    // them (seconds). A sender that can wait (a file published as fast as possible) checks these
    // before feeding more; one that cannot (a live source) leaves the drops to the connection.
    uint32_t GetQueuedBytes() const { return _outputBuffer.GetAvailableBytesCount(); }
    double GetQueuedMediaSeconds();
    uint64_t GetDroppedVideoFrames() const { return _droppedVideoFrames; }
    // Overrides "maxQueueSeconds" and "maxQueueBytes" of the connection parameters.
    void SetOutboundLimits(double maxQueueSeconds, uint32_t maxQueueBytes);

    // Commands awaiting answers: ids start at 1 and count up per connection.
    uint32_t GetNextInvokeId() const { return _nextInvokeId; }
    uint32_t TakeInvokeId() { return _nextInvokeId++; }
    void AddPendingRequest(uint32_t id, const Variant &request);
    // The request that a "_result" or "_error" (`isError`) with `id` answers; false when none is
    // owed. A play or publish answered by a "_result" stays owed until its status comes.
    bool TakePendingRequest(uint32_t id, bool isError, Variant &request);
    bool HasPendingRequest(const std::string &functionName) const;

    // Stream slots.
    BaseStream *GetRTMPStream(uint32_t rtmpStreamId);
    RTMPStream *CreateNeutralStream(uint32_t rtmpStreamId);
    // Both need the neutral stream in the slot and replace it.
    InNetRTMPStream *CreateINS(uint32_t channelId, uint32_t rtmpStreamId, const std::string &streamName);
    BaseOutNetRTMPStream *CreateONS(uint32_t rtmpStreamId, const std::string &streamName, uint64_t inStreamType);
    bool CloseStream(uint32_t rtmpStreamId);
    // Local streams (sources of publishing streams and the like) owned by the connection.
    bool RegisterLocalStream(BaseStream *stream);
    bool RemoveLocalStream(BaseStream *stream);

protected:
    // Until it returns true with the handshake done, input goes here.
    virtual bool PerformHandshake(IOBuffer &buffer) = 0;
    void SetHandshakeCompleted() { _handshakeCompleted = true; }
    bool Fail(const std::string &reason);
    BaseRTMPAppProtocolHandler *_pProtocolHandler = nullptr;

private:
    using Clock = std::chrono::steady_clock;
    struct PendingRequest {
        Variant request;
        Clock::time_point sent;
        bool resultSeen = false;   // a play or publish answered by a "_result", its status still owed
    };
    // A played stream's media clock: since when the stream has waited for media that moves on.
    struct MediaClock {
        Clock::time_point since;
        bool gotMedia = false;
        uint32_t timestamp = 0;   // of the last media message
    };
    void NoteMedia(uint32_t rtmpStreamId, uint32_t timestamp);

    struct InChannel {
        uint32_t timestamp = 0;  // absolute, of the message being read or the last one
        uint32_t tsField = 0;    // the last timestamp field (absolute for fmt 0, else a delta)
        uint32_t length = 0;
        uint32_t type = 0;
        uint32_t streamId = 0;
        bool extended = false;
        bool inMessage = false;
        std::vector<uint8_t> payload;
    };
    struct OutChannel {
        bool used = false;
        bool hasDelta = false;
        uint32_t timestamp = 0, delta = 0, length = 0, type = 0, streamId = 0;
    };

    bool ProcessBytes(IOBuffer &buffer);
    bool ProcessMessage(const InChannel &channel, uint32_t channelId, const uint8_t *body, uint32_t length);
    bool FeedMedia(const InChannel &channel, const uint8_t *body, uint32_t length);
    // Decodes a command into message; dispatch says whether it is whole enough for the handler.
    bool ProcessCommand(Variant &message, const uint8_t *body, uint32_t length, bool &dispatch);
    bool SerializeBody(const Variant &message, uint32_t type, IOBuffer &body);
    // True when a media message may be queued; false when the drop policy takes it. Fails the
    // connection when the queue is beyond saving.
    bool AdmitMedia(uint32_t messageType, uint32_t timestamp, const uint8_t *data, uint32_t length, bool &drop);
    void ForgetWrittenMedia();
    InNetRTMPStream *OnlyPlayingStream();
    // The first onStatus on a stream answers its publish or play: those leave the table.
    void StreamCommandAnswered(uint32_t rtmpStreamId);
    void DeleteStreams();
    BaseStream *NeutralSlot(uint32_t rtmpStreamId);
    // Puts a new stream (joined to the application) in place of the slot's neutral stream.
    bool ReplaceNeutralStream(uint32_t rtmpStreamId, BaseStream *stream);

    IOBuffer _outputBuffer;
    bool _handshakeCompleted = false;
    uint32_t _inboundChunkSize = kDefaultChunkSize;
    uint32_t _outboundChunkSize = kDefaultChunkSize;
    uint32_t _winAckSize = 0;
    uint64_t _rxBytes = 0;
    uint64_t _lastAckAt = 0;
    uint32_t _lastAvailable = 0;
    uint64_t _partialBytes = 0;
    std::map<uint32_t, InChannel> _inChannels;
    std::map<uint32_t, OutChannel> _outChannels;
    BaseStream *_streams[kMaxStreams] = {};
    std::vector<BaseStream *> _localStreams;
    uint32_t _nextInvokeId = 1;
    std::map<uint32_t, PendingRequest> _pendingRequests;
    Clock::time_point _startedAt = Clock::now();
    double _answerTimeout = kDefaultAnswerTimeout;
    double _mediaTimeout = kDefaultMediaTimeout;
    std::map<uint32_t, MediaClock> _mediaClocks;   // by stream id, for the played streams

    struct QueuedMedia {
        uint64_t end; // offset, in all bytes ever queued, just past the message
        uint32_t timestamp;
    };
    std::deque<QueuedMedia> _queuedMedia;
    uint64_t _queuedTotal = 0; // all bytes ever put in the output buffer
    double _maxQueueSeconds = kDefaultMaxQueueSeconds;
    uint32_t _maxQueueBytes = kDefaultMaxQueueBytes;
    bool _droppingVideo = false;
    uint64_t _droppedVideoFrames = 0;
    uint64_t _droppedInRun = 0;
    bool _warnedStreamZero = false;
};
