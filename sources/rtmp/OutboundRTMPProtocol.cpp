/*
 * Opens the connection and drives the client's handshake as a state machine. Connect resolves the
 * chain and passes SignalProtocolCreated to the connector as its callback; that sets the
 * application and sends C0 and C1. PerformHandshake waits for S0 and S1, answers with C2, waits
 * for S2, and then hands the session to the application's handler. It returns true both when it
 * needs more bytes and when it is done, with _state holding the place between calls.
 */
#include "OutboundRTMPProtocol.h"

#include "BaseClientApplication.h"
#include "BaseRTMPAppProtocolHandler.h"
#include "ClientApplicationManager.h"
#include "HandshakeDigest.h"
#include "Logger.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolTypes.h"
#include "TCPConnector.h"

#include <chrono>
#include <cstring>
#include <random>

OutboundRTMPProtocol::OutboundRTMPProtocol() : BaseRTMPProtocol(PT_OUTBOUND_RTMP) {}
OutboundRTMPProtocol::~OutboundRTMPProtocol() = default;

bool OutboundRTMPProtocol::Initialize(const Variant &parameters) {
    if (!BaseRTMPProtocol::Initialize(parameters))
        return false;
    // Only the exact string "plain" turns the digest off; a missing value or another word keeps it
    // on.
    _useDigest = !(parameters["handshake"].IsString() && std::string(parameters["handshake"]) == "plain");
    return true;
}

bool OutboundRTMPProtocol::Connect(const std::string &ip, uint16_t port, Variant &customParameters) {
    if (!customParameters["protocol"].IsString()) {
        FATAL("No protocol chain in the connection parameters");
        return false;
    }
    std::vector<uint64_t> chain = ProtocolFactoryManager::ResolveProtocolChain(customParameters["protocol"]);
    if (chain.empty()) {
        FATAL("Unable to resolve protocol chain %s", STR(customParameters["protocol"]));
        return false;
    }
    return TCPConnector::Connect(ip, port, chain, customParameters, &OutboundRTMPProtocol::SignalProtocolCreated);
}

bool OutboundRTMPProtocol::SignalProtocolCreated(BaseProtocol *pProtocol, Variant &customParameters) {
    BaseClientApplication *app = nullptr;
    if (customParameters["name"].IsString())
        app = ClientApplicationManager::FindAppByName(customParameters["name"]);
    // Reached with no name given as well as with an unknown one: both fall back to the default
    // application.
    if (!app)
        app = ClientApplicationManager::GetDefaultApplication();
    if (!app) {
        FATAL("No application for the connection");
        return false;
    }
    // The chain is named by the caller's parameters, so its near end may be some other protocol.
    auto *rtmp = dynamic_cast<OutboundRTMPProtocol *>(pProtocol);
    if (!rtmp) {
        FATAL("The chain does not end with outbound RTMP");
        return false;
    }
    rtmp->SetApplication(app);
    return rtmp->StartHandshake();
}

bool OutboundRTMPProtocol::StartHandshake() {
    IOBuffer &out = *GetOutputBuffer();
    // C0, the RTMP version. C1 is appended behind it and both are sent together.
    out.ReadFromByte(3);
    std::mt19937 rng{std::random_device{}()};
    // Random bytes fill the whole packet first; the time and version fields are then written over
    // the first eight.
    for (auto &b : _c1)
        b = uint8_t(rng());
    // Milliseconds cut to 32 bits, so the value wraps after about 49.7 days. It is stored high
    // byte first: 66051 becomes 00 01 02 03.
    uint32_t uptime = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch()).count());
    _c1[0] = uint8_t(uptime >> 24);
    _c1[1] = uint8_t(uptime >> 16);
    _c1[2] = uint8_t(uptime >> 8);
    _c1[3] = uint8_t(uptime);
    if (_useDigest) {
        const uint8_t version[4] = {0x0A, 0x00, 0x0C, 0x02}; // a Flash Player version
        std::memcpy(_c1 + 4, version, 4);
        // Signing comes last because the digest covers the fields set above; changing _c1
        // afterwards would invalidate it.
        HandshakeDigest::SignClientPacket(_c1);
    } else {
        // A zero version field marks the simple handshake.
        std::memset(_c1 + 4, 0, 4);
    }
    out.ReadFromBuffer(_c1, sizeof _c1);
    _state = State::WaitS0S1;
    return EnqueueForOutbound();
}

bool OutboundRTMPProtocol::PerformHandshake(IOBuffer &buffer) {
    if (_state == State::WaitS0S1) {
        if (buffer.GetAvailableBytesCount() < 1)
            return true;
        uint8_t version = buffer.GetPointer()[0];
        // Checked as soon as one byte is in, so a server speaking something else fails without a
        // wait for the rest of S1.
        if (version != 3)
            return Fail("handshake failed: server speaks RTMP version " + std::to_string(version));
        // Nothing has been consumed yet, so the next call starts again from S0 with more data
        // behind it.
        if (buffer.GetAvailableBytesCount() < 1 + 1536)
            return true;
        const uint8_t *s1 = buffer.GetPointer() + 1;
        uint8_t c2[1536];
        uint8_t serverDigest[32];
        uint32_t serverVersion = ReadU32BE(s1 + 4);
        // The digest answer needs all three: the digest enabled here, a non-zero server version
        // and a digest found in S1. Otherwise the echo is sent, so a digest client can also talk
        // to a server that knows only the simple form.
        if (_useDigest && serverVersion != 0 && HandshakeDigest::FindServerDigest(s1, serverDigest))
            HandshakeDigest::MakeClientResponse(serverDigest, c2);
        else
            std::memcpy(c2, s1, 1536); // the simple form echoes S1
        // Comes after C2 is built, because s1 points into this buffer.
        buffer.Ignore(1 + 1536);
        GetOutputBuffer()->ReadFromBuffer(c2, sizeof c2);
        _state = State::WaitS2;
        if (!EnqueueForOutbound())
            return Fail("handshake failed: cannot write");
    }
    // A separate test rather than an else: S2 may arrive together with S1 and is then handled in
    // the same call.
    if (_state == State::WaitS2) {
        if (buffer.GetAvailableBytesCount() < 1536)
            return true;
        // S2 echoes C1; servers differ in how, and nothing depends on it, so it is not checked.
        buffer.Ignore(1536);
        SetHandshakeCompleted();
        uint32_t chunkSize = 4096;
        if (_customParameters["chunkSize"].IsNumeric())
            chunkSize = uint32_t(_customParameters["chunkSize"]);
        // The peer already assumes the default size, so that value needs no announcement.
        if (chunkSize != kDefaultChunkSize && !SetOutboundChunkSize(chunkSize))
            return Fail("Unable to set the chunk size");
        if (!_pProtocolHandler)
            return Fail("No RTMP handler in the application");
        // The handler's own error text is preferred, with the general one used when it left none.
        if (!_pProtocolHandler->OutboundConnectionEstablished(this))
            return Fail(GetLastError().empty() ? "Unable to start the RTMP session" : GetLastError());
    }
    return true;
}
