// In-memory RTMP connections for tests: a protocol whose handshake is already done, an
// application with a handler that records every message, and helpers to move bytes between two
// such ends or to feed hand-built chunks.
#pragma once

#include "BaseClientApplication.h"
#include "BaseRTMPAppProtocolHandler.h"
#include "BaseRTMPProtocol.h"

#include <memory>
#include <string>
#include <vector>

class BaseOutStream;
class InNetRTMPStream;

class TestRTMPProtocol : public BaseRTMPProtocol {
public:
    TestRTMPProtocol();
    using BaseRTMPProtocol::SendMessage;

protected:
    bool PerformHandshake(IOBuffer &buffer) override;
};

struct CapturedMedia {
    bool isAudio;
    double timestamp;
    std::vector<uint8_t> body;
};

class CaptureHandler : public BaseRTMPAppProtocolHandler {
public:
    CaptureHandler();
    bool InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool FeedAVData(BaseRTMPProtocol *pFrom, const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                    uint32_t totalLength, double pts, double dts, bool isAudio) override;
    bool ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;

    std::vector<Variant> messages;
    std::vector<CapturedMedia> media;
    std::vector<std::string> answered; // "function:id" of each routed generic answer
    bool failNextResult = false;
};

// One end: application, handler and protocol.
class TestEnd {
public:
    TestEnd();
    ~TestEnd();
    TestRTMPProtocol *protocol;
    CaptureHandler handler;
    BaseClientApplication app;
    // Feeds bytes as if they came from the network; false when the protocol failed.
    bool Receive(const std::vector<uint8_t> &bytes);
    // Moves everything this end wrote to the other end.
    bool SendTo(TestEnd &other);
    std::vector<uint8_t> TakeOutput();

private:
    IOBuffer _input;
};

// A played stream in the slot of `rtmpStreamId` (chunk stream 6) feeding `sink`, which the
// connection then owns; null when the slot is taken.
InNetRTMPStream *PlayInto(BaseRTMPProtocol *protocol, uint32_t rtmpStreamId, BaseOutStream *sink);

// Chunk builders.
std::vector<uint8_t> ChunkHeader(uint32_t fmt, uint32_t channelId);
std::vector<uint8_t> Fmt0(uint32_t channelId, uint32_t timestamp, uint32_t length, uint8_t type, uint32_t streamId);
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b);
std::vector<uint8_t> U32(uint32_t v);
