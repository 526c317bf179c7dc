/*
 * Tests the RTMP protocol in memory, without sockets. A TestEnd joins a protocol that skips the
 * handshake to a handler that records messages, media and answers; bytes go in through Receive and
 * come out through TakeOutput, so two ends can be wired together with SendTo. The free functions
 * build raw chunks by hand for feeding to an end.
 */
#include "RtmpTestSession.h"

#include "BaseOutStream.h"
#include "InNetRTMPStream.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"

namespace {
constexpr uint64_t PT_TEST_RTMP = MakeTag("TR");
Variant appConfig() {
    Variant c;
    c["name"] = "test";
    return c;
}
} // namespace

TestRTMPProtocol::TestRTMPProtocol() : BaseRTMPProtocol(PT_TEST_RTMP) {}

// Reads and writes nothing, so the first bytes an end sends are already chunks.
bool TestRTMPProtocol::PerformHandshake(IOBuffer &) {
    SetHandshakeCompleted();
    return true;
}

CaptureHandler::CaptureHandler() : BaseRTMPAppProtocolHandler(Variant()) {}

// Keeps a copy before the base class handles the message, so messages it rejects are recorded too.
bool CaptureHandler::InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request) {
    messages.push_back(request);
    return BaseRTMPAppProtocolHandler::InboundMessageAvailable(pFrom, request);
}

bool CaptureHandler::FeedAVData(BaseRTMPProtocol *, const uint8_t *pData, uint32_t dataLength, uint32_t,
                                uint32_t, double, double dts, bool isAudio) {
    media.push_back({isAudio, dts, std::vector<uint8_t>(pData, pData + dataLength)});
    return true;
}

bool CaptureHandler::ProcessInvokeGenericResult(BaseRTMPProtocol *, Variant &request, Variant &response) {
    // Stored as the request's function and the answer's id, such as "name:3".
    answered.push_back(std::string(M_INVOKE_FUNCTION(request)) + ":" + std::to_string(uint32_t(M_INVOKE_ID(response))));
    return !failNextResult;
}

TestEnd::TestEnd() : protocol(new TestRTMPProtocol()), app(appConfig()) {
    app.RegisterAppProtocolHandler(protocol->GetType(), &handler);
    protocol->SetApplication(&app);
    IOBuffer none;
    // An empty input is enough to run PerformHandshake, so the end can send as soon as it is
    // built.
    protocol->SignalInputData(none); // completes the handshake
}

TestEnd::~TestEnd() { delete protocol; }

// `_input` lives on between calls, so bytes the protocol leaves unread wait for the next ones and
// a message may arrive in pieces.
bool TestEnd::Receive(const std::vector<uint8_t> &bytes) {
    _input.ReadFromBuffer(bytes.data(), uint32_t(bytes.size()));
    return protocol->SignalInputData(_input);
}

std::vector<uint8_t> TestEnd::TakeOutput() {
    IOBuffer *out = protocol->GetOutputBuffer();
    std::vector<uint8_t> bytes(out->GetPointer(), out->GetPointer() + out->GetAvailableBytesCount());
    // Emptied after copying, so each call returns only what was written since the last.
    out->IgnoreAll();
    return bytes;
}

bool TestEnd::SendTo(TestEnd &other) { return other.Receive(TakeOutput()); }

InNetRTMPStream *PlayInto(BaseRTMPProtocol *protocol, uint32_t rtmpStreamId, BaseOutStream *sink) {
    protocol->RegisterLocalStream(sink);
    // The neutral stream must exist before CreateINS can use its id; if either step fails the
    // result is null and the sink stays unlinked.
    InNetRTMPStream *in =
        protocol->CreateNeutralStream(rtmpStreamId) ? protocol->CreateINS(6, rtmpStreamId, "played") : nullptr;
    if (in)
        in->Link(sink);
    return in;
}

// Ids below 64 fit in the first byte, those below 320 take one more, and larger ones two more, low
// byte first. Channel 1000 with format 0 gives 1000 - 64 = 0x3A8, so 01 A8 03.
std::vector<uint8_t> ChunkHeader(uint32_t fmt, uint32_t channelId) {
    if (channelId < 64)
        return {uint8_t((fmt << 6) | channelId)};
    if (channelId < 320)
        return {uint8_t(fmt << 6), uint8_t(channelId - 64)};
    return {uint8_t((fmt << 6) | 1), uint8_t((channelId - 64) & 0xff), uint8_t((channelId - 64) >> 8)};
}

std::vector<uint8_t> Fmt0(uint32_t channelId, uint32_t timestamp, uint32_t length, uint8_t type, uint32_t streamId) {
    std::vector<uint8_t> h = ChunkHeader(0, channelId);
    // The field has 24 bits. Timestamp 0x1000000 is written as FF FF FF, and the full value 01 00
    // 00 00 follows the stream id, which itself goes low byte first.
    uint32_t ts = timestamp >= 0xFFFFFF ? 0xFFFFFF : timestamp;
    std::vector<uint8_t> rest = {uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts), uint8_t(length >> 16),
                                 uint8_t(length >> 8), uint8_t(length), type, uint8_t(streamId),
                                 uint8_t(streamId >> 8), uint8_t(streamId >> 16), uint8_t(streamId >> 24)};
    h.insert(h.end(), rest.begin(), rest.end());
    if (timestamp >= 0xFFFFFF)
        h = h + U32(timestamp);
    return h;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
