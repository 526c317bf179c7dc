/*
 * Carries a stream from creation to close. An operation called with run-now false packs its
 * arguments into a request and posts it to the RTMP queue; with true it sends the command through
 * the handler found from the connection's protocol. A stream starts with a posted attach, whose
 * run-now half asks the server for a stream and lists this one as pending. The server's id, stored
 * through setStreamId, then addresses play, publish, send and media. Published packets enter at a
 * stub's deliver and are posted as media requests, while played packets leave through pushMedia.
 * Closing and destruction both unwind through reset.
 */
#include "NetStream.h"

#include "BaseClientApplication.h"
#include "BaseRTMPProtocol.h"
#include "Logger.h"
#include "NetConnection.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolTypes.h"
#include "RTMPAppProtocolHandler.h"
#include "RTMPMessageQueue.h"
#include "RedactedText.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace app_rtmpclient {

namespace {

// Local ids name a stream before the server has given it an id. They start at 0, so 0 is a valid
// local id, though as a server id it means none yet.
std::atomic<uint32_t> nextLocalId{0};

// Null when there is no protocol, no application, or a handler of another class; the run-now paths
// turn that into a refused operation.
RTMPAppProtocolHandler *handlerOf(OutboundRTMPProtocol *protocol) {
    if (!protocol || !protocol->GetApplication())
        return nullptr;
    return dynamic_cast<RTMPAppProtocolHandler *>(protocol->GetApplication()->GetProtocolHandler(PT_OUTBOUND_RTMP));
}

}  // namespace

NetStream::Client::Client()
    : onMetaData(&defaultCallbackFun), onImageData(&defaultCallbackFun), onPlayStatus(&defaultCallbackFun),
      onTextData(&defaultCallbackFun), onStatus(&defaultCallbackFun), onEvent(&defaultCallbackFun),
      onStreamCreate(&defaultCallbackFun), onCodecData(&defaultCallbackFun) {}

void NetStream::Client::defaultCallbackFun(NetStream *, Variant &event) {
    INFO("DefaultCallbackFun Result:%s\n", STR(redactedText(event)));
}

NetStream::NetStreamStub::NetStreamStub(NetStream *owner) : _owner(owner) {}

void NetStream::NetStreamStub::getParam(StreamParam &param) {
    std::lock_guard lock(_ownerLock);
    param = _param;
}

void NetStream::NetStreamStub::setParam(const StreamParam &param) {
    std::lock_guard lock(_ownerLock);
    _param = param;
}

// The lock is held through the post, not just the null test, so the owner cannot go away in
// between. The false matters: the run-now branch of sendMedia reads the stub's parameters, which
// would take this same mutex again.
bool NetStream::NetStreamStub::deliver(StreamAVPacket *packet) {
    std::lock_guard lock(_ownerLock);
    return _owner && packet && _owner->sendMedia(*packet, false);
}

void NetStream::NetStreamStub::forgetOwner() {
    std::lock_guard lock(_ownerLock);
    _owner = nullptr;
}

// The callback table is copied, so the caller's may go away. With a null or unconnected connection
// the attach is refused and the stream stays unattached until attach is called again.
NetStream::NetStream(NetConnection *connection, const Client &client, const std::string &)
    : _localId(nextLocalId++), _callbacks(new Client(client)), _self(std::make_shared<NetStream *>(this)) {
    attach(connection, false);
}

// After reset, an attach still waiting in the queue is withdrawn from the connection's attached
// map. The registry is asked first because that connection may already be gone.
NetStream::~NetStream() {
    reset();
    if (NetConnection *c = _attaching.exchange(nullptr))
        if (NetConnection::isRegistered(c))
            c->removeAttachedStream(this);
    *_self = nullptr;
    delete _callbacks;
}

NetConnection *NetStream::connected() const {
    NetConnection *c = connection();
    return c && c->isConnected() ? c : nullptr;
}

// Uses the server's stream id, which is 0 until the stream is created; this is why attach builds
// its own request with the local id under the same key.
Variant NetStream::header(const char *type, const NetConnection *c) const {
    Variant request;
    request[0u]["msgType"] = type;
    request[0u]["connectionid"] = c->id();
    request[0u]["streamid"] = streamId();
    return request;
}

bool NetStream::attach(NetConnection *connection, bool runNow) {
    if (!connection || !connection->isConnected())
        return false;
    if (!runNow) {
        // A close posted before this attach runs first and leaves the attached map alone, so
        // the stream can be closed and made again at once (the live room's video switch).
        if (NetConnection *old = _attaching.exchange(connection); old && old != connection)
            if (NetConnection::isRegistered(old))
                old->removeAttachedStream(this);
        // Listed before the post, since the RTMP thread may run the request at once and the
        // request carries only ids, not the stream.
        connection->addAttachedStream(this);
        Variant request;
        request[0u]["msgType"] = "NetStream.Attach";
        request[0u]["connectionid"] = connection->id();
        request[0u]["streamid"] = _localId;
        request[1u] = Variant();
        return RTMPMessageQueue::instance().post(request);
    }
    // Attaching again, even to the same connection, first takes out the entries made under the
    // earlier request or stream id.
    if (NetConnection *old = _connection.load())
        old->removeStream(this);
    connection->removeAttachedStream(this);
    _attaching.store(nullptr);
    _connection.store(connection);
    RTMPAppProtocolHandler *handler = handlerOf(connection->protocol());
    uint32_t transactionId = 0;
    if (!handler || !handler->SendInvokeCreateStream(connection->protocol(), transactionId))
        return false;
    // Stored before the listing: addPendingStream receives only the stream, so the key has to be
    // readable from it.
    _requestId.store(transactionId);
    connection->addPendingStream(this);
    return true;
}

bool NetStream::close(bool runNow) {
    NetConnection *c = connected();
    if (!c)
        return false;
    if (!runNow)
        return RTMPMessageQueue::instance().post(header("NetStream.Close", c));
    OutboundRTMPProtocol *protocol = c->protocol();
    // Read before reset sets it to 0; the later steps still need it.
    uint32_t id = uint32_t(streamId());
    if (RTMPAppProtocolHandler *handler = handlerOf(protocol))
        handler->SendInvokeCloseStream(protocol, id);
    if (id != 0)
        c->streamClosed(id);
    reset();
    // The slot's playing or publishing stream goes too: nothing feeds or drains it any more, and a
    // stream created again under the same id needs the slot free.
    if (protocol && id != 0)
        protocol->CloseStream(id);
    // The event comes last, when the stream is already detached, so the callback may attach it
    // again. This method touches no member after the callback returns.
    Variant event;
    event["code"] = "closed";
    dispatchEvent("onStatus", event);
    return true;
}

bool NetStream::play(const std::string &name, const Variant &parameters, bool runNow) {
    NetConnection *c = connected();
    if (!c)
        return false;
    if (!runNow) {
        Variant request = header("NetStream.Play", c);
        request[0u]["functionName"] = name;
        request[1u] = parameters;
        return RTMPMessageQueue::instance().post(request);
    }
    // The name changes when the request runs, not when it is posted.
    _name = name;
    // These defaults stand unless the map holds a double: a start of 10.0 replaces -2, while an
    // integer 10 leaves it.
    double start = -2.0, length = -1.0;
    if (parameters.IsMap() && !parameters.IsArray()) {
        if (parameters["start"].GetType() == V_DOUBLE)
            start = double(parameters["start"]);
        if (parameters["len"].GetType() == V_DOUBLE)
            length = double(parameters["len"]);
    }
    OutboundRTMPProtocol *protocol = c->protocol();
    RTMPAppProtocolHandler *handler = handlerOf(protocol);
    return handler && handler->SendInvokePlay(protocol, uint32_t(streamId()), name, start, length);
}

bool NetStream::publish(const std::string &name, const std::string &type, bool runNow) {
    NetConnection *c = connected();
    if (!c)
        return false;
    if (!runNow) {
        Variant request = header("NetStream.Publish", c);
        request[0u]["functionName"] = name;
        request[0u]["functionType"] = type;
        request[1u] = Variant();
        return RTMPMessageQueue::instance().post(request);
    }
    _name = name;
    OutboundRTMPProtocol *protocol = c->protocol();
    RTMPAppProtocolHandler *handler = handlerOf(protocol);
    return handler && handler->SendInvokePublish(protocol, uint32_t(streamId()), name, type);
}

bool NetStream::send(const std::string &functionName, const Variant &parameters, bool runNow) {
    NetConnection *c = connected();
    if (!c)
        return false;
    if (!runNow) {
        Variant request = header("NetStream.Send", c);
        request[0u]["functionName"] = functionName;
        request[1u] = parameters;
        return RTMPMessageQueue::instance().post(request);
    }
    OutboundRTMPProtocol *protocol = c->protocol();
    RTMPAppProtocolHandler *handler = handlerOf(protocol);
    return handler && handler->SendNotify(protocol, uint32_t(streamId()), functionName, parameters);
}

bool NetStream::sendTextData(const std::string &text, bool runNow) { return send("onTextData", Variant(text), runNow); }

bool NetStream::sendMedia(const StreamAVPacket &packet, bool runNow) {
    NetConnection *c = connected();
    if (!c)
        return false;
    if (!runNow) {
        Variant request;
        request[0u]["msgType"] = "NetStream.SendMedia";
        request[0u]["connectionid"] = c->id();
        request[0u]["streamid"] = streamId();
        request[1u] = Variant();
        // The packet travels beside the request, which holds only the ids that lead back to this
        // stream.
        return RTMPMessageQueue::instance().post(request, &packet);
    }
    OutboundRTMPProtocol *protocol = c->protocol();
    RTMPAppProtocolHandler *handler = handlerOf(protocol);
    if (!handler)
        return false;
    if (packet.type() == kTypeData) {
        const StreamAVPacket::AVData *data = packet.data();
        int32_t size = 0;
        const uint8_t *bytes = data && data->count() > 0 ? data->data(0, &size) : nullptr;
        if (!bytes || size <= 0)
            return false;
        // The text ends at its zero byte, or at the end of the buffer when there is none.
        const void *zero = std::memchr(bytes, 0, size_t(size));
        // Five bytes "hi", zero, "xx" give length 2; five bytes "hello" without a zero give 5.
        size_t length = zero ? size_t(static_cast<const uint8_t *>(zero) - bytes) : size_t(size);
        send("onTextData", Variant(std::string(reinterpret_cast<const char *>(bytes), length)), true);
        return true;
    }
    // Audio and video need the stub of their kind, made by setStreamParam; without it, or with
    // another type, the packet is refused.
    NetStreamStub *stub = packet.type() == kTypeH264 ? _videoStub : packet.type() == kTypeAAC ? _audioStub : nullptr;
    if (!stub)
        return false;
    StreamParam param;
    stub->param(param);
    return handler->SendMedia(protocol, uint32_t(streamId()), packet, param);
}

// False when no parameters were set for that kind yet, or its stub was dropped.
bool NetStream::pushMedia(StreamAVPacket *packet, bool isAudio) {
    NetStreamStub *stub = isAudio ? _audioStub : _videoStub;
    return stub && stub->push(packet);
}

// The low four bits of the type mark audio (1 to 3), the next four video (1 to 5). So 0x20 goes to
// the video slot, 0x21 to audio because the low bits win, and 0 falls to audio as well.
void NetStream::setStreamParam(const StreamParam &param) {
    int32_t audioBits = param.type & 0xf;
    int32_t videoBits = (param.type >> 4) & 0xf;
    bool audio = (audioBits >= 1 && audioBits <= 3) || !(videoBits >= 1 && videoBits <= 5);
    NetStreamStub *&slot = audio ? _audioStub : _videoStub;
    // An existing stub is kept and only its parameters change, so whoever holds it keeps a working
    // endpoint. The reference taken here is the one releaseStub gives back.
    if (!slot) {
        slot = new NetStreamStub(this);
        slot->retain();
    }
    slot->setParam(param);
}

void NetStream::releaseStub(NetStreamStub *&stub) {
    if (!stub)
        return;
    // First, because it waits for a delivery under way and makes later ones return false; others
    // may still hold the stub after the release below.
    stub->forgetOwner();
    stub->setHub(nullptr);
    stub->clearPackets();
    stub->release();
    stub = nullptr;
}

void NetStream::dropStub(bool audio) { releaseStub(audio ? _audioStub : _videoStub); }

void NetStream::dispatchEvent(const std::string &name, Variant &event) {
    const Client &t = *_callbacks;
    Client::Function f = nullptr;
    if (name == "onMetaData") {
        // Noted before the callback, which can then already read the new rates from the stream.
        noteMetaData(event);
        f = t.onMetaData;
    } else if (name == "onImageData")
        f = t.onImageData;
    else if (name == "onPlayStatus")
        f = t.onPlayStatus;
    else if (name == "onTextData")
        f = t.onTextData;
    else if (name == "onStatus")
        f = t.onStatus;
    else if (name == "onEvent")
        f = t.onEvent;
    else if (name == "onStreamCreate")
        f = t.onStreamCreate;
    else if (name == "onCodecData")
        f = t.onCodecData;
    // An unknown name or a null entry drops the event silently.
    if (f)
        f(this, event);
}

// Each call overwrites both rates, so metadata lacking a key sets that rate back to 0.
void NetStream::noteMetaData(const Variant &meta) {
    // Numbers a publisher may write as numbers or as text; anything else, or a value no stream
    // has (negative, absurdly large), reads as not said.
    auto number = [&meta](const char *key, double limit) -> double {
        if (!meta.IsMap() || !meta.HasKey(key))
            return 0;
        const Variant &v = meta[key];
        double d = 0;
        if (v.IsNumeric())
            d = double(v);
        else if (v.IsString())
            d = std::atof(std::string(v).c_str());
        // Text that is no number reads as 0, and NaN fails the comparison too. The limits also
        // keep the casts in range: 100000 kilobits becomes 100,000,000, which fits an int32_t.
        return d > 0 && d <= limit ? d : 0;
    };
    // "fps" counts only when "framerate" gave nothing usable. A rate of 29.97 is stored as 29, and
    // 0.5 as 1.
    double fps = number("framerate", 1000);
    if (fps == 0)
        fps = number("fps", 1000);
    // Whole frames a second, as the stubs carry them; a rate under one frame a second is kept at 1.
    _metaFrameRate.store(fps > 0 ? std::max(1, int32_t(fps)) : 0);
    // FLV metadata gives data rates in kilobits a second.
    _metaAudioBitRate.store(int32_t(number("audiodatarate", 100000) * 1000));
}

// Sends nothing to the server and leaves a posted attach alone. The exchange lets just one caller
// unlink the stream, and a second reset finds nothing to do. Afterwards the network operations
// return false until an attach has run.
void NetStream::reset() {
    if (NetConnection *c = _connection.exchange(nullptr))
        c->removeStream(this);
    _streamId.store(0);
    _requestId.store(0);
    releaseStub(_audioStub);
    releaseStub(_videoStub);
}

}  // namespace app_rtmpclient
