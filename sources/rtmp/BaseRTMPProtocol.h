// The RTMP chunk stream in both directions, its control messages, the stream slots (ids 1..255)
// and the table of commands awaiting an answer. Every byte from the peer is treated as hostile:
// messages and chunk sizes are capped, nothing is allocated from a declared length before the
// bytes arrive, and a malformed chunk ends the connection with a reason (GetLastError).
#pragma once

#include "BaseProtocol.h"
#include "IOBuffer.h"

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

    explicit BaseRTMPProtocol(uint64_t type);
    ~BaseRTMPProtocol() override;

    bool Initialize(const Variant &parameters) override;
    void SetApplication(BaseClientApplication *application) override;
    IOBuffer *GetOutputBuffer() override { return &_outputBuffer; }
    bool SignalInputData(IOBuffer &buffer) override;
    bool AwaitingData() const override;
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

    // Commands awaiting answers: ids start at 1 and count up per connection.
    uint32_t GetNextInvokeId() const { return _nextInvokeId; }
    uint32_t TakeInvokeId() { return _nextInvokeId++; }
    void AddPendingRequest(uint32_t id, const Variant &request);
    bool TakePendingRequest(uint32_t id, Variant &request);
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
    bool SerializeBody(const Variant &message, uint32_t type, IOBuffer &body);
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
    std::map<uint32_t, InChannel> _inChannels;
    std::map<uint32_t, OutChannel> _outChannels;
    BaseStream *_streams[kMaxStreams] = {};
    std::vector<BaseStream *> _localStreams;
    uint32_t _nextInvokeId = 1;
    std::map<uint32_t, Variant> _pendingRequests;
};
