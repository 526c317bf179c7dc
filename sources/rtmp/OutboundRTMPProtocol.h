// The client end of an RTMP connection: opens the TCP connection, performs the handshake (the
// digest form by default, "handshake": "plain" in the parameters for the simple one), then hands
// the connection to its application's handler.
//
// Connection parameters read here: "protocol" (the chain, "outboundRtmp"), "name" (the
// application), "connectTimeout", "readTimeout" and "writeTimeout" in seconds (10 each; the read
// time-out runs while the handshake or an answer to connect, createStream, publish or play is
// outstanding, and for as long as a stream plays; the write time-out while bytes wait for the
// socket), "answerTimeout" and "mediaTimeout" (the deadlines of BaseRTMPProtocol), "chunkSize"
// (the chunk size announced after the handshake, 4096), "handshake", "maxQueueSeconds" and
// "maxQueueBytes" (the outbound bound, BaseRTMPProtocol).
#pragma once

#include "BaseRTMPProtocol.h"

class OutboundRTMPProtocol : public BaseRTMPProtocol {
public:
    OutboundRTMPProtocol();
    ~OutboundRTMPProtocol() override;

    bool Initialize(const Variant &parameters) override;
    static bool Connect(const std::string &ip, uint16_t port, Variant &customParameters);
    static bool SignalProtocolCreated(BaseProtocol *pProtocol, Variant &customParameters);

protected:
    bool PerformHandshake(IOBuffer &buffer) override;

private:
    bool StartHandshake();
    enum class State { NotStarted, WaitS0S1, WaitS2 };
    State _state = State::NotStarted;
    bool _useDigest = true;
    uint8_t _c1[1536] = {};
};
