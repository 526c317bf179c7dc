/*
 * Turns received bytes into RTMP messages and outgoing messages into chunks. SignalInputData runs
 * the handshake, then ProcessBytes collects chunks per chunk stream until a message is whole, and
 * ProcessMessage applies control messages, feeds media to the stream in its slot and passes the
 * rest to the application handler. Outgoing messages go through SendMessage or straight to
 * SendRawMessage, which limits the queue and writes into _outputBuffer. Sent commands wait in
 * _pendingRequests until answered, and OverdueReason checks them and the media clocks against the
 * timeouts. Protocol errors end in Fail, which marks the connection for deletion, so the loops and
 * senders check that mark.
 */
#include "BaseRTMPProtocol.h"

#include "AMF0Serializer.h"
#include "BaseClientApplication.h"
#include "BaseInStream.h"
#include "BaseOutNetRTMPStream.h"
#include "BaseRTMPAppProtocolHandler.h"
#include "InNetRTMPStream.h"
#include "Logger.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "RTMPStream.h"
#include "TCPConnector.h"

#include <algorithm>
#include <cmath>

BaseRTMPProtocol::BaseRTMPProtocol(uint64_t type) : BaseProtocol(type) {}

BaseRTMPProtocol::~BaseRTMPProtocol() { DeleteStreams(); }

void BaseRTMPProtocol::ReleaseResources() { DeleteStreams(); }

// Runs from both ReleaseResources and the destructor. A second call finds empty slots and an empty
// list, because each pointer is taken out of its place before the stream is deleted; code reached
// during a deletion therefore cannot find the dying stream here.
void BaseRTMPProtocol::DeleteStreams() {
    // Publishing and playing streams first: they may point at local sources.
    for (uint32_t i = 0; i < kMaxStreams; ++i) {
        BaseStream *s = _streams[i];
        _streams[i] = nullptr;
        BaseStream::Delete(s);
    }
    while (!_localStreams.empty()) {
        BaseStream *s = _localStreams.back();
        _localStreams.pop_back();
        BaseStream::Delete(s);
    }
}

bool BaseRTMPProtocol::Initialize(const Variant &parameters) {
    if (!BaseProtocol::Initialize(parameters))
        return false;
    // The byte limit is read as a double and clamped before the cast, since converting a double
    // outside the range of uint32_t is undefined. 5e9 becomes 4294967295, and a negative value
    // becomes 0, which SetOutboundLimits replaces with the default.
    SetOutboundLimits(TimeoutParameter(parameters, "maxQueueSeconds", kDefaultMaxQueueSeconds),
                      uint32_t(std::clamp(TimeoutParameter(parameters, "maxQueueBytes", kDefaultMaxQueueBytes), 0.0,
                                          double(UINT32_MAX))));
    _answerTimeout = TimeoutParameter(parameters, "answerTimeout", kDefaultAnswerTimeout);
    _mediaTimeout = TimeoutParameter(parameters, "mediaTimeout", kDefaultMediaTimeout);
    _startedAt = Clock::now();
    return true;
}

// Zero or a negative value selects the default, so the queue limits cannot be switched off this
// way.
void BaseRTMPProtocol::SetOutboundLimits(double maxQueueSeconds, uint32_t maxQueueBytes) {
    _maxQueueSeconds = maxQueueSeconds > 0 ? maxQueueSeconds : kDefaultMaxQueueSeconds;
    _maxQueueBytes = maxQueueBytes > 0 ? maxQueueBytes : kDefaultMaxQueueBytes;
}

// The handler is looked up by this connection's type. It becomes null without an application or
// when the registered handler is of another class; ProcessMessage and FeedMedia test for that and
// then carry on without a handler.
void BaseRTMPProtocol::SetApplication(BaseClientApplication *application) {
    BaseProtocol::SetApplication(application);
    _pProtocolHandler = application
        ? dynamic_cast<BaseRTMPAppProtocolHandler *>(application->GetProtocolHandler(GetType()))
        : nullptr;
}

// Returns false so that a caller can write "return Fail(...)" and stop at once. The connection is
// only marked here, so code further up the call chain still runs on a live object.
bool BaseRTMPProtocol::Fail(const std::string &reason) {
    SetLastError(reason);
    FATAL("%s", reason.c_str());
    EnqueueForDelete();
    return false;
}

namespace {
// A request without a string as its name gives an empty string, which matches none of the command
// names compared with it.
std::string functionOf(const Variant &request) {
    const Variant &fn = request[RM_INVOKE][RM_INVOKE_FUNCTION];
    return fn.IsString() ? std::string(fn) : std::string();
}

// These are the commands whose missing answer counts as a stalled connection. Other tracked
// commands may stay pending without running into the answer timeout.
bool isAwaitedCommand(const Variant &request) {
    const std::string name = functionOf(request);
    return name == "connect" || name == "createStream" || name == "publish" || name == "play";
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}
} // namespace

bool BaseRTMPProtocol::AwaitingData() const {
    if (!_handshakeCompleted)
        return true;
    for (auto &[id, r] : _pendingRequests)
        if (isAwaitedCommand(r.request))
            return true;
    return false;
}

// Gives the send time of the oldest awaited command, or the start time while the handshake runs.
// max() serves as "none found" so that std::min works from the first entry; the caller then gets a
// default time point, which means nothing is awaited.
BaseRTMPProtocol::Clock::time_point BaseRTMPProtocol::AwaitingSince() const {
    if (!_handshakeCompleted)
        return _startedAt;
    Clock::time_point since = Clock::time_point::max();
    for (auto &[id, r] : _pendingRequests)
        if (isAwaitedCommand(r.request))
            since = std::min(since, r.sent);
    return since == Clock::time_point::max() ? Clock::time_point{} : since;
}

// Returns the first reason found, in the order handshake, commands, media, or an empty string when
// nothing is late. It also maintains _mediaClocks: for a stream that has had no media yet, the
// wait starts at the first call that reaches that step and sees the stream, not at its creation.
std::string BaseRTMPProtocol::OverdueReason(Clock::time_point now) {
    auto overdue = [&](Clock::time_point since, double timeout) {
        // A timeout of 0 or less turns the check off. The comparison is strict: with 10 s, a wait
        // of exactly 10 s is still in time.
        return timeout > 0 && std::chrono::duration<double>(now - since).count() > timeout;
    };
    if (!_handshakeCompleted && overdue(_startedAt, _answerTimeout))
        return "the server did not complete the handshake within " + secondsText(_answerTimeout);
    for (auto &[id, r] : _pendingRequests)
        if (isAwaitedCommand(r.request) && overdue(r.sent, _answerTimeout))
            return "the server did not answer " + functionOf(r.request) + " within " + secondsText(_answerTimeout);
    // The clocks follow the played streams: a new one starts waiting now, a gone one is dropped.
    for (auto it = _mediaClocks.begin(); it != _mediaClocks.end();) {
        BaseStream *s = GetRTMPStream(it->first);
        if (s && TagKindOf(s->GetType(), ST_IN_NET_RTMP))
            ++it;
        else
            it = _mediaClocks.erase(it);
    }
    // Slot 0 is skipped because no stream can be created there. try_emplace leaves a running clock
    // alone; assigning instead would restart the wait on each call and the timeout would never be
    // reached.
    for (uint32_t id = 1; id < kMaxStreams; ++id)
        if (_streams[id] && TagKindOf(_streams[id]->GetType(), ST_IN_NET_RTMP))
            _mediaClocks.try_emplace(id, MediaClock{now});
    for (auto &[id, clock] : _mediaClocks) {
        if (!overdue(clock.since, _mediaTimeout))
            continue;
        return clock.gotMedia ? "the played stream's media stood still for " + secondsText(_mediaTimeout)
                              : "the played stream brought no media within " + secondsText(_mediaTimeout);
    }
    return {};
}

// The id is that of the stream's slot, which differs from the message's own stream id when media
// arrives on stream 0. gotMedia is tested as well as the timestamp because a clock started by
// OverdueReason has no real timestamp yet: a first message whose timestamp equals the initial
// value must still count.
void BaseRTMPProtocol::NoteMedia(uint32_t rtmpStreamId, uint32_t timestamp) {
    auto [it, fresh] = _mediaClocks.try_emplace(rtmpStreamId, MediaClock{Clock::now()});
    MediaClock &clock = it->second;
    // Media counts once its timestamp moves: a server repeating one timestamp sends nothing new.
    if (fresh || !clock.gotMedia || clock.timestamp != timestamp)
        clock.since = Clock::now();
    clock.gotMedia = true;
    clock.timestamp = timestamp;
}

// True as soon as a playing stream holds a slot, even if no media has reached it yet.
bool BaseRTMPProtocol::IsReceivingMedia() const {
    for (BaseStream *s : _streams)
        if (s && TagKindOf(s->GetType(), ST_IN_NET_RTMP))
            return true;
    return false;
}

bool BaseRTMPProtocol::SignalInputData(IOBuffer &buffer) {
    // The buffer may still hold an incomplete chunk from the last call, so only the growth since
    // then counts as received. With 100 bytes left over and 1600 available now, 1500 are added.
    uint32_t available = buffer.GetAvailableBytesCount();
    if (available > _lastAvailable)
        _rxBytes += available - _lastAvailable;
    bool ok = true;
    if (!_handshakeCompleted)
        ok = PerformHandshake(buffer);
    // Tested again rather than in an else branch: the read that completes the handshake may
    // already carry the first chunks, and these would otherwise wait until more data arrives.
    if (ok && _handshakeCompleted && !IsEnqueueForDelete())
        ok = ProcessBytes(buffer);
    _lastAvailable = buffer.GetAvailableBytesCount();
    // At most one acknowledgement goes out per call, even if several windows have filled, since
    // _lastAckAt jumps to the current total. That total also includes the handshake bytes. The
    // field on the wire has 32 bits, so the number sent wraps around after 4 GiB.
    if (ok && _winAckSize > 0 && _rxBytes - _lastAckAt >= _winAckSize && !IsEnqueueForDelete()) {
        _lastAckAt = _rxBytes;
        Variant ack = RTMPMessageFactory::GetAck(uint32_t(_rxBytes));
        ok = SendMessage(ack);
    }
    return ok;
}

// Parses as many whole chunks as the buffer holds. Until a chunk is complete, nothing is consumed
// and no channel state changes, so returning true simply means waiting: the next call parses the
// same chunk again from its first byte.
bool BaseRTMPProtocol::ProcessBytes(IOBuffer &buffer) {
    static const uint32_t headerLengths[4] = {11, 7, 3, 0};
    while (!IsEnqueueForDelete()) {
        const uint8_t *p = buffer.GetPointer();
        uint32_t available = buffer.GetAvailableBytesCount();
        if (available < 1)
            return true;
        // The top two bits select the header form and the low six the chunk stream. The values 0
        // and 1 are markers for one or two more bytes, low byte first: 0xC1 0x10 0x01 is form 3 on
        // chunk stream 64 + 16 + 256 = 336.
        uint32_t fmt = p[0] >> 6;
        uint32_t channelId = p[0] & 0x3f;
        uint32_t pos = 1;
        if (channelId == 0) {
            if (available < 2)
                return true;
            channelId = 64 + p[1];
            pos = 2;
        } else if (channelId == 1) {
            if (available < 3)
                return true;
            channelId = 64 + p[1] + 256u * p[2];
            pos = 3;
        }
        if (available < pos + headerLengths[fmt])
            return true;
        auto found = _inChannels.find(channelId);
        if (found == _inChannels.end()) {
            if (fmt != 0)
                return Fail("chunk stream " + std::to_string(channelId) + " starts without a full header");
            if (_inChannels.size() >= kMaxChunkStreams)
                return Fail("too many chunk streams");
        }
        // Fields left out of a short header are inherited from the previous one. They are worked
        // out in locals, with a blank channel standing in for an unknown one, because the chunk
        // may still prove incomplete; changing the stored channel now would apply the header twice
        // on the next attempt.
        InChannel fresh;
        const InChannel &prev = found == _inChannels.end() ? fresh : found->second;
        uint32_t tsField = prev.tsField, length = prev.length, type = prev.type, streamId = prev.streamId;
        bool extended = prev.extended;
        const uint8_t *h = p + pos;
        if (fmt <= 2) {
            tsField = ReadU24BE(h);
            extended = tsField == 0xFFFFFF;
        }
        if (fmt <= 1) {
            length = ReadU24BE(h + 3);
            type = h[6];
        }
        if (fmt == 0)
            streamId = ReadU32LE(h + 7);
        pos += headerLengths[fmt];
        // A form 3 header inherits the extended flag, so its four extra bytes must be skipped even
        // though their value is not used. Left in place, they would be read as payload.
        if (extended) {
            if (available < pos + 4)
                return true;
            uint32_t ext = ReadU32BE(p + pos);
            if (fmt <= 2)
                tsField = ext;
            pos += 4;
        }
        bool inMessage = found != _inChannels.end() && found->second.inMessage;
        // Only form 3 may continue a message. A new header here would change the length that the
        // bytes collected so far are measured against.
        if (fmt <= 2 && inMessage)
            return Fail("chunk stream " + std::to_string(channelId) + " changed its header in the middle of a message");
        if (length > kMaxMessageLength)
            return Fail("message of " + std::to_string(length) + " bytes exceeds the limit");
        uint32_t received = inMessage ? uint32_t(found->second.payload.size()) : 0;
        // A chunk carries what is left of the message, up to the chunk size: 300 bytes with chunk
        // size 128 arrive as 128, 128 and 44. An empty message takes 0 bytes and is complete as
        // soon as its header is read.
        uint32_t take = std::min(length - received, _inboundChunkSize);
        if (available - pos < take)
            return true; // wait for the whole chunk
        // Each message is capped, but a peer could start one on every chunk stream.
        if (_partialBytes + take > kMaxPartialBytes)
            return Fail("partly received messages exceed " + std::to_string(kMaxPartialBytes) + " bytes");
        InChannel &ch = _inChannels[channelId];
        if (!inMessage) {
            // tsField is absolute in form 0 and a delta in forms 1 and 2; a message that starts
            // with form 3 adds the stored value once more. Form 0 with 1000, form 1 with 40 and
            // then form 3 give 1000, 1040 and 1080. Continuation chunks skip this block, so the
            // time advances once per message.
            uint32_t timestamp = fmt == 0 ? tsField : ch.timestamp + tsField;
            ch.timestamp = timestamp;
            ch.tsField = tsField;
            ch.length = length;
            ch.type = type;
            ch.streamId = streamId;
            ch.extended = extended;
            ch.inMessage = true;
            ch.payload.clear();
        }
        // The payload is copied before Ignore, because p points into the buffer that Ignore
        // consumes from. The next round fetches the pointer again.
        ch.payload.insert(ch.payload.end(), p + pos, p + pos + take);
        _partialBytes += take;
        buffer.Ignore(pos + take);
        if (ch.payload.size() == ch.length) {
            _partialBytes -= ch.payload.size();
            ch.inMessage = false;
            // The payload is moved out before the message is processed. The channel is left empty
            // and ready for its next message, and the body stays valid if processing alters the
            // channels.
            std::vector<uint8_t> body;
            body.swap(ch.payload);
            InChannel header = ch; // the handler may change channels (abort, chunk size)
            if (!ProcessMessage(header, channelId, body.data(), uint32_t(body.size())))
                return false;
        }
    }
    return true;
}

namespace {
bool readAMFList(const uint8_t *body, uint32_t length, Variant &list, std::string &error) {
    list.IsArray(true);
    uint32_t pos = 0;
    while (pos < length) {
        Variant v;
        uint32_t n = AMF0Serializer::Read(body + pos, length - pos, v, &error);
        if (n == 0)
            return false;
        list.PushToArray(v);
        pos += n;
    }
    return true;
}
} // namespace

// Returns false only when processing of the connection must stop; ignored messages return true.
// The length of each control message is checked before its fields are read, because body holds
// exactly length bytes. Control messages take effect here first and are then still reported to the
// handler.
bool BaseRTMPProtocol::ProcessMessage(const InChannel &c, uint32_t channelId, const uint8_t *body, uint32_t length) {
    Variant m;
    m[RM_HEADER] = RTMPMessageFactory::GetHeader(channelId, c.streamId, c.timestamp, c.type, true);
    m[RM_HEADER][RM_HEADER_MESSAGELENGTH] = length;
    auto needs = [&](uint32_t n) { return length >= n; };
    switch (c.type) {
    case RM_HEADER_MESSAGETYPE_CHUNKSIZE: {
        if (!needs(4))
            return Fail("short Set Chunk Size message");
        // The top bit is not part of the size: 0x80001000 gives 4096. The new size applies from
        // the next chunk parsed, on all chunk streams.
        uint32_t size = ReadU32BE(body) & 0x7FFFFFFF;
        if (size == 0)
            return Fail("Set Chunk Size of 0");
        if (size > kMaxChunkSize) {
            WARN("chunk size %u capped to %u", size, kMaxChunkSize);
            size = kMaxChunkSize;
        }
        _inboundChunkSize = size;
        m[RM_CHUNKSIZE] = size;
        break;
    }
    case RM_HEADER_MESSAGETYPE_ABORTMESSAGE: {
        if (!needs(4))
            return Fail("short Abort message");
        uint32_t aborted = ReadU32BE(body);
        // The discarded bytes must leave _partialBytes too, or aborted messages would use up the
        // limit for good. The channel keeps its header fields, so later short headers can still
        // inherit from them. If no message was in progress the payload is already empty and
        // nothing is subtracted.
        if (auto it = _inChannels.find(aborted); it != _inChannels.end()) {
            _partialBytes -= it->second.payload.size();
            it->second.inMessage = false;
            it->second.payload.clear();
        }
        m[RM_ABORTMESSAGE] = aborted;
        break;
    }
    case RM_HEADER_MESSAGETYPE_ACK:
        if (!needs(4))
            return Fail("short Acknowledgement message");
        m[RM_ACK] = ReadU32BE(body);
        break;
    case RM_HEADER_MESSAGETYPE_WINACKSIZE: {
        if (!needs(4))
            return Fail("short Window Acknowledgement Size message");
        uint32_t size = ReadU32BE(body);
        // A window of 0 leaves the current one in force, but the handler still sees the value
        // received.
        if (size > 0)
            _winAckSize = size;
        m[RM_WINACKSIZE] = size;
        break;
    }
    case RM_HEADER_MESSAGETYPE_PEERBW:
        if (!needs(5))
            return Fail("short Set Peer Bandwidth message");
        m[RM_PEERBW][RM_PEERBW_VALUE] = ReadU32BE(body);
        m[RM_PEERBW][RM_PEERBW_TYPE] = uint8_t(body[4]);
        break;
    case RM_HEADER_MESSAGETYPE_USRCTRL: {
        if (!needs(2))
            return Fail("short user control message");
        uint16_t type = ReadU16BE(body);
        Variant &u = m[RM_USRCTRL];
        u[RM_USRCTRL_TYPE] = type;
        switch (type) {
        case RM_USRCTRL_TYPE_STREAM_BEGIN:
        case RM_USRCTRL_TYPE_STREAM_EOF:
        case RM_USRCTRL_TYPE_STREAM_DRY:
        case RM_USRCTRL_TYPE_STREAM_IS_RECORDED:
            if (!needs(6))
                return Fail("short user control message");
            u[RM_USRCTRL_STREAMID] = ReadU32BE(body + 2);
            break;
        case RM_USRCTRL_TYPE_STREAM_SET_BUFFER_LENGTH:
            if (!needs(10))
                return Fail("short user control message");
            u[RM_USRCTRL_STREAMID] = ReadU32BE(body + 2);
            u[RM_USRCTRL_BUFFLEN] = ReadU32BE(body + 6);
            break;
        case RM_USRCTRL_TYPE_PING_REQUEST:
        case RM_USRCTRL_TYPE_PING_RESPONSE:
            if (!needs(6))
                return Fail("short user control message");
            u[RM_USRCTRL_TIMESTAMP] = ReadU32BE(body + 2);
            break;
        default: break; // other events carry nothing we use
        }
        break;
    }
    // Media returns from here directly and does not reach InboundMessageAvailable.
    case RM_HEADER_MESSAGETYPE_AUDIODATA:
    case RM_HEADER_MESSAGETYPE_VIDEODATA:
        return FeedMedia(c, body, length);
    case RM_HEADER_MESSAGETYPE_NOTIFY:
    case RM_HEADER_MESSAGETYPE_FLEXSTREAMSEND: {
        // In this message type a leading 0 byte stands before the AMF0 values and is skipped. If
        // the first byte is anything else, decoding starts with it.
        uint32_t skip = c.type == RM_HEADER_MESSAGETYPE_FLEXSTREAMSEND && length > 0 && body[0] == 0 ? 1 : 0;
        std::string error;
        Variant list;
        if (!readAMFList(body + skip, length - skip, list, error)) {
            WARN("malformed data message ignored: %s", error.c_str());
            return true;
        }
        // A server relaying what a publisher set sends it as it came: "@setDataFrame",
        // "onMetaData", {...}. Players read "onMetaData", {...}.
        uint32_t first = list.MapDenseSize() > 1 && list[0].IsString() && std::string(list[0]) == "@setDataFrame";
        Variant &params = M_NOTIFY_PARAMS(m);
        params.IsArray(true);
        for (uint32_t i = first; i < list.MapDenseSize(); ++i)
            params.PushToArray(list[i]);
        break;
    }
    case RM_HEADER_MESSAGETYPE_INVOKE:
    case RM_HEADER_MESSAGETYPE_FLEX: {
        uint32_t skip = c.type == RM_HEADER_MESSAGETYPE_FLEX && length > 0 && body[0] == 0 ? 1 : 0;
        bool dispatch = false;
        // Two separate outcomes: false means the connection has already failed, while dispatch
        // left at false means the command was ignored and reading goes on.
        if (!ProcessCommand(m, body + skip, length - skip, dispatch))
            return false;
        if (!dispatch)
            return true;
        break;
    }
    default:
        WARN("message type %u ignored", c.type);
        return true;
    }
    if (!_pProtocolHandler)
        return true;
    // A false result from the handler ends the connection. Its own error text is kept if it set
    // one, so the cause is not hidden by the general message.
    if (!_pProtocolHandler->InboundMessageAvailable(this, m))
        return Fail(GetLastError().empty() ? "the application closed the connection" : GetLastError());
    return true;
}

// Splits a command into name, transaction id and parameters in m, and sets dispatch only when the
// command is usable. The first problem found, starting with a decoding error, becomes the reason
// that is logged or reported.
bool BaseRTMPProtocol::ProcessCommand(Variant &m, const uint8_t *body, uint32_t length, bool &dispatch) {
    // Values up to the first one that does not decode: the name and id may still be readable.
    Variant list;
    list.IsArray(true);
    std::string error;
    for (uint32_t pos = 0; pos < length;) {
        Variant v;
        uint32_t n = AMF0Serializer::Read(body + pos, length - pos, v, &error);
        if (n == 0)
            break;
        list.PushToArray(v);
        pos += n;
    }
    const Variant &values = list;
    uint32_t count = values.MapDenseSize();
    std::string name = count > 0 && list[0].IsString() ? std::string(list[0]) : std::string();
    // A transaction id is a whole number; servers leave it out of notifications, and other
    // clients read those as id 0.
    double rawId = count > 1 && list[1].IsNumeric() ? double(list[1]) : -1;
    bool hasId = std::isfinite(rawId) && rawId >= 0 && rawId <= double(UINT32_MAX) && rawId == std::floor(rawId);
    uint32_t id = hasId ? uint32_t(rawId) : 0;
    bool isAnswer = name == "_result" || name == "_error";
    // The info object is the fourth value, after the name, the transaction id and the command
    // object.
    if (error.empty() && name == "onStatus" && !values[3].IsMap())
        error = "no info object";
    if (error.empty() && isAnswer && !hasId)
        error = "no transaction id";
    if (error.empty() && name.empty())
        error = "no name";
    if (error.empty()) {
        // A null in the id's place is accepted silently; other values that are not valid ids are
        // logged, but the command is still delivered.
        if (count > 1 && !hasId && !values[1].IsNull())
            WARN("command %s with transaction id of type %s read as a notification", name.c_str(),
                  Variant::TypeName(list[1].GetType()).c_str());
        M_INVOKE_FUNCTION(m) = name;
        M_INVOKE_ID(m) = double(id);
        Variant &params = M_INVOKE_PARAMS(m);
        params.IsArray(true);
        // Parameters start after the name and id, so params[0] is the command object and, for
        // "onStatus", params[1] is the info object.
        for (uint32_t i = 2; i < count; ++i)
            params.PushToArray(list[i]);
        // Settles the play or publish waiting on this stream before the handler runs, so a handler
        // that asks for pending requests no longer finds it. The status code plays no part: a
        // refusal is an answer too.
        if (name == "onStatus")
            StreamCommandAnswered(M_STREAMID(m));
        dispatch = true;
        return true;
    }
    // Broken. Only an answer this connection waits for ends it: anything else is ignored.
    std::string awaited;
    if (isAnswer) {
        if (hasId) {
            auto it = _pendingRequests.find(id);
            if (it != _pendingRequests.end())
                awaited = functionOf(it->second.request);
        } else {
            // Without an id the answer cannot be matched to one request, so any awaited command is
            // enough to treat it as lost. With several pending, the last one visited is named in
            // the error.
            for (auto &[pendingId, r] : _pendingRequests)
                if (isAwaitedCommand(r.request))
                    awaited = functionOf(r.request);
        }
    } else if (name == "onStatus") {
        // A status is matched by stream id rather than transaction id, so the command it answers
        // is the play or publish sent on the same stream.
        uint32_t streamId = M_STREAMID(m);
        for (auto &[pendingId, r] : _pendingRequests) {
            std::string fn = functionOf(r.request);
            if ((fn == "play" || fn == "publish") && M_STREAMID(r.request) == streamId)
                awaited = fn;
        }
    }
    if (!awaited.empty())
        return Fail("malformed answer to " + awaited + ": " + error);
    WARN("malformed command %s ignored: %s", name.empty() ? "without a name" : name.c_str(), error.c_str());
    return true;
}

// Returns null both when no stream is playing and when two or more are, since the media's owner
// would then be ambiguous.
InNetRTMPStream *BaseRTMPProtocol::OnlyPlayingStream() {
    InNetRTMPStream *only = nullptr;
    for (BaseStream *s : _streams) {
        if (!s || !TagKindOf(s->GetType(), ST_IN_NET_RTMP))
            continue;
        if (only)
            return nullptr;
        only = static_cast<InNetRTMPStream *>(s);
    }
    return only;
}

bool BaseRTMPProtocol::FeedMedia(const InChannel &c, const uint8_t *body, uint32_t length) {
    bool isAudio = c.type == RM_HEADER_MESSAGETYPE_AUDIODATA;
    // Empty messages are left out before NoteMedia, so they do not keep a stalled stream's clock
    // fresh.
    if (length == 0)
        return true;
    BaseStream *s = GetRTMPStream(c.streamId);
    // Stream 0 is the connection's own and never carries media, but FFmpeg's server sends the
    // media of a play there (its onStatus goes on the played stream). With one stream playing,
    // the media can only be that stream's.
    if (!s && c.streamId == 0) {
        s = OnlyPlayingStream();
        if (s && !_warnedStreamZero) {
            _warnedStreamZero = true;
            WARN("media on stream 0 taken as stream %u's", s->GetRTMPStreamId());
        }
    }
    if (s && TagKindOf(s->GetType(), ST_IN_NET_RTMP)) {
        // Noted under the slot's id, not c.streamId, which may be 0 here. The message is complete,
        // so it is fed in one piece, and its single timestamp serves as both presentation and
        // decoding time.
        NoteMedia(s->GetRTMPStreamId(), c.timestamp);
        return static_cast<InNetRTMPStream *>(s)->FeedData(body, length, 0, length, c.timestamp, c.timestamp, isAudio);
    }
    if (_pProtocolHandler &&
        !_pProtocolHandler->FeedAVData(this, body, length, 0, length, c.timestamp, c.timestamp, isAudio))
        return Fail(isAudio ? "Unable to feed audio" : "Unable to feed video");
    return true;
}

// Writes the layouts that ProcessMessage reads, with integers in big-endian order. Audio and video
// are not handled: they have no Variant form here and go to SendRawMessage as bytes. For an
// unknown type or a value that cannot be written it returns false, and body may then be partly
// filled.
bool BaseRTMPProtocol::SerializeBody(const Variant &m, uint32_t type, IOBuffer &body) {
    switch (type) {
    case RM_HEADER_MESSAGETYPE_INVOKE: {
        if (!AMF0Serializer::Write(body, M_INVOKE_FUNCTION(m)) || !AMF0Serializer::Write(body, Variant(double(M_INVOKE_ID(m)))))
            return false;
        const Variant &params = M_INVOKE_PARAMS(m);
        for (uint32_t i = 0; i < params.MapDenseSize(); ++i)
            if (!AMF0Serializer::Write(body, params[i]))
                return false;
        return true;
    }
    case RM_HEADER_MESSAGETYPE_NOTIFY: {
        const Variant &params = M_NOTIFY_PARAMS(m);
        for (uint32_t i = 0; i < params.MapDenseSize(); ++i)
            if (!AMF0Serializer::Write(body, params[i]))
                return false;
        return true;
    }
    case RM_HEADER_MESSAGETYPE_CHUNKSIZE: body.WriteU32BE(uint32_t(m[RM_CHUNKSIZE])); return true;
    case RM_HEADER_MESSAGETYPE_ACK: body.WriteU32BE(uint32_t(m[RM_ACK])); return true;
    case RM_HEADER_MESSAGETYPE_WINACKSIZE: body.WriteU32BE(uint32_t(m[RM_WINACKSIZE])); return true;
    case RM_HEADER_MESSAGETYPE_ABORTMESSAGE: body.WriteU32BE(uint32_t(m[RM_ABORTMESSAGE])); return true;
    case RM_HEADER_MESSAGETYPE_PEERBW:
        body.WriteU32BE(uint32_t(m[RM_PEERBW][RM_PEERBW_VALUE]));
        body.ReadFromByte(uint8_t(m[RM_PEERBW][RM_PEERBW_TYPE]));
        return true;
    case RM_HEADER_MESSAGETYPE_USRCTRL: {
        const Variant &u = m[RM_USRCTRL];
        uint16_t t = uint16_t(u[RM_USRCTRL_TYPE]);
        body.WriteU16BE(t);
        if (t == RM_USRCTRL_TYPE_PING_REQUEST || t == RM_USRCTRL_TYPE_PING_RESPONSE) {
            body.WriteU32BE(uint32_t(u[RM_USRCTRL_TIMESTAMP]));
        } else {
            body.WriteU32BE(uint32_t(u[RM_USRCTRL_STREAMID]));
            if (t == RM_USRCTRL_TYPE_STREAM_SET_BUFFER_LENGTH)
                body.WriteU32BE(uint32_t(u[RM_USRCTRL_BUFFLEN]));
        }
        return true;
    }
    default: return false;
    }
}

// The body is serialized first, because the header needs its length, which is also written back
// into the caller's message. A message that cannot be serialized returns false without closing the
// connection.
bool BaseRTMPProtocol::SendMessage(Variant &message) {
    const Variant &h = message[RM_HEADER];
    uint32_t type = uint32_t(h[RM_HEADER_MESSAGETYPE]);
    IOBuffer body;
    if (!SerializeBody(message, type, body)) {
        FATAL("Unable to serialize message:\n%s", message.ToString().c_str());
        return false;
    }
    message[RM_HEADER][RM_HEADER_MESSAGELENGTH] = body.GetAvailableBytesCount();
    bool ok = SendRawMessage(uint32_t(h[RM_HEADER_CHANNELID]), type, uint32_t(h[RM_HEADER_STREAMID]),
                             uint32_t(h[RM_HEADER_TIMESTAMP]), body.GetPointer(), body.GetAvailableBytesCount());
    // The new size takes effect only after this message has been queued. The peer still splits the
    // announcement by the old size and switches once it has read it.
    if (ok && type == RM_HEADER_MESSAGETYPE_CHUNKSIZE) {
        uint32_t size = uint32_t(message[RM_CHUNKSIZE]) & 0x7FFFFFFF;
        _outboundChunkSize = std::clamp<uint32_t>(size, 1, kMaxChunkSize);
    }
    return ok;
}

bool BaseRTMPProtocol::SetOutboundChunkSize(uint32_t chunkSize) {
    if (chunkSize == 0 || chunkSize > kMaxChunkSize)
        return false;
    Variant m = RTMPMessageFactory::GetChunkSize(chunkSize);
    return SendMessage(m);
}

namespace {
// Picks the shortest form for the id, the reverse of the parsing in ProcessBytes. 100 is written
// as a 0 marker and 36; 336 as a 1 marker, then 0x10 and 0x01, because 336 - 64 is 0x110.
void writeBasicHeader(IOBuffer &out, uint32_t fmt, uint32_t channelId) {
    if (channelId < 64) {
        out.ReadFromByte(uint8_t((fmt << 6) | channelId));
    } else if (channelId < 320) {
        out.ReadFromByte(uint8_t(fmt << 6));
        out.ReadFromByte(uint8_t(channelId - 64));
    } else {
        out.ReadFromByte(uint8_t((fmt << 6) | 1));
        out.ReadFromByte(uint8_t((channelId - 64) & 0xff));
        out.ReadFromByte(uint8_t((channelId - 64) >> 8));
    }
}
} // namespace

void BaseRTMPProtocol::ForgetWrittenMedia() {
    // The unsent bytes are the last ones queued: a message whose end lies before them is out.
    uint32_t unsent = _outputBuffer.GetAvailableBytesCount();
    // _queuedTotal minus a message's end is the number of bytes queued after it. With a total of
    // 1000 and 300 unsent, a message ending at 700 has been written, while one ending at 800 still
    // has bytes waiting.
    while (!_queuedMedia.empty() && _queuedTotal - _queuedMedia.front().end >= unsent)
        _queuedMedia.pop_front();
}

// Measures from the oldest to the newest waiting message, so a single one gives 0. Audio and video
// share the queue and their timestamps may step back, hence the floor at 0.
double BaseRTMPProtocol::GetQueuedMediaSeconds() {
    ForgetWrittenMedia();
    if (_queuedMedia.empty())
        return 0;
    int64_t span = int64_t(_queuedMedia.back().timestamp) - int64_t(_queuedMedia.front().timestamp);
    return double(std::max<int64_t>(span, 0)) / 1000.0;
}

// False means the connection has failed; drop set to true means this message is skipped and all is
// otherwise well. With a limit of 5 s, video is dropped once more than 5 s are queued, and above
// 10 s, or above the byte limit, the connection ends. Audio is not dropped.
bool BaseRTMPProtocol::AdmitMedia(uint32_t messageType, uint32_t timestamp, const uint8_t *data, uint32_t length,
                                  bool &drop) {
    drop = false;
    ForgetWrittenMedia();
    // Measured against what is offered, sent or not, so a queue that never drains keeps growing.
    int64_t spanMs = _queuedMedia.empty() ? 0 : int64_t(timestamp) - int64_t(_queuedMedia.front().timestamp);
    double span = double(std::max<int64_t>(spanMs, 0)) / 1000.0;
    // Held in 64 bits so that adding length cannot wrap around and slip under the limit.
    uint64_t queued = _outputBuffer.GetAvailableBytesCount();
    if (span > 2 * _maxQueueSeconds || queued + length > _maxQueueBytes) {
        char text[160];
        std::snprintf(text, sizeof text, "the server stopped reading: %.1f s of media (%llu bytes) wait to be sent",
                      span, static_cast<unsigned long long>(queued));
        return Fail(text);
    }
    if (messageType != RM_HEADER_MESSAGETYPE_VIDEODATA || length == 0)
        return true;
    // The high four bits of the first byte give the frame type, 1 being a key frame, and the low
    // four the codec, 7 being AVC. So 0x17 0x00 is an AVC sequence header and 0x17 0x01 an
    // ordinary key frame. Letting the header through does not end a run of dropping.
    bool key = (data[0] >> 4) == 1;
    if (key && (data[0] & 0x0f) == 7 && length >= 2 && data[1] == 0)
        return true; // a sequence header: the frames after it need it
    // Later frames build on a key frame, so video can restart only there. A key frame that comes
    // while the queue is still over the limit is dropped as well, and the wait goes on to the next
    // one.
    if (_droppingVideo && key && span <= _maxQueueSeconds) {
        INFO("video resumes at a key frame after %llu dropped frames", static_cast<unsigned long long>(_droppedInRun));
        _droppingVideo = false;
        _droppedInRun = 0;
        return true;
    }
    if (!_droppingVideo && span > _maxQueueSeconds) {
        WARN("the server takes bytes slower than they come (%.1f s of media queued): video dropped to the next key "
             "frame", span);
        _droppingVideo = true;
    }
    if (_droppingVideo) {
        drop = true;
        ++_droppedVideoFrames;
        ++_droppedInRun;
    }
    return true;
}

// True means queued, or media dropped on purpose; false means refused or failed. Nothing can be
// sent before the handshake is complete.
bool BaseRTMPProtocol::SendRawMessage(uint32_t channelId, uint32_t messageType, uint32_t streamId,
                                      uint32_t timestamp, const uint8_t *data, uint32_t length) {
    if (IsEnqueueForDelete() || !_handshakeCompleted)
        return false;
    // Ids 0 and 1 are markers in the basic header, and 65599 is 64 + 65535, the highest id its two
    // extra bytes can express.
    if (channelId < 2 || channelId > 65599 || length > kMaxMessageLength)
        return false;
    bool isMedia = messageType == RM_HEADER_MESSAGETYPE_AUDIODATA || messageType == RM_HEADER_MESSAGETYPE_VIDEODATA;
    if (isMedia) {
        bool drop = false;
        if (!AdmitMedia(messageType, timestamp, data, length, drop))
            return false;
        // Leaves before the channel's record is touched. Later short headers are relative to the
        // last message the peer really receives, so a dropped one must not be recorded.
        if (drop)
            return true;
    } else if (uint64_t(_outputBuffer.GetAvailableBytesCount()) + length > _maxQueueBytes) {
        // Commands and control messages are never dropped, but a server can call for answers (its
        // pings, our acknowledgements of its bytes) faster than it reads them.
        char text[120];
        std::snprintf(text, sizeof text, "the server reads too slowly: %u bytes wait to be sent",
                      _outputBuffer.GetAvailableBytesCount());
        return Fail(text);
    }
    uint32_t before = _outputBuffer.GetAvailableBytesCount();
    OutChannel &c = _outChannels[channelId];
    uint32_t fmt = 0;
    uint32_t delta = timestamp - c.timestamp;
    // Uses the shortest header the peer can complete from the previous one. Messages of equal
    // length and type at 0, 40, 80 and 120 ms get forms 0, 2, 3 and 3. A new stream id or a
    // timestamp that goes back needs form 0, as a delta cannot be negative.
    if (c.used && streamId == c.streamId && timestamp >= c.timestamp) {
        if (length != c.length || messageType != c.type)
            fmt = 1;
        else if (!c.hasDelta || delta != c.delta)
            fmt = 2;
        else
            fmt = 3;
    }
    uint32_t tsField = fmt == 0 ? timestamp : delta;
    // 0xFFFFFF in the 24-bit field announces a 32-bit value after the header, so that number
    // itself must use the long form too. In form 3 the delta equals the previous one, so the peer
    // already knows whether the extra bytes follow.
    bool extended = tsField >= 0xFFFFFF;
    writeBasicHeader(_outputBuffer, fmt, channelId);
    if (fmt <= 2)
        _outputBuffer.WriteU24BE(extended ? 0xFFFFFF : tsField);
    if (fmt <= 1) {
        _outputBuffer.WriteU24BE(length);
        _outputBuffer.ReadFromByte(uint8_t(messageType));
    }
    if (fmt == 0)
        _outputBuffer.WriteU32LE(streamId);
    if (extended)
        _outputBuffer.WriteU32BE(tsField);
    uint32_t sent = 0;
    // Each further piece starts with a form 3 header, repeating the extended timestamp that the
    // reader expects there. With chunk size 4096, 10000 bytes go out as 4096, 4096 and 1808.
    do {
        uint32_t n = std::min(length - sent, _outboundChunkSize);
        if (sent > 0) {
            writeBasicHeader(_outputBuffer, 3, channelId);
            if (extended)
                _outputBuffer.WriteU32BE(tsField);
        }
        _outputBuffer.ReadFromBuffer(data + sent, n);
        sent += n;
    } while (sent < length);
    c.used = true;
    // After a full header there is no delta to repeat, and a reader would take the absolute
    // timestamp as one. Clearing hasDelta makes the next message state its delta before form 3 can
    // be used.
    c.hasDelta = fmt != 0;
    c.delta = fmt == 0 ? 0 : delta;
    c.timestamp = timestamp;
    c.length = length;
    c.type = messageType;
    c.streamId = streamId;
    // Counts headers as well as payload, for commands as well as media, to match what
    // _outputBuffer holds. It must come before the push, which records this total as the message's
    // end.
    _queuedTotal += _outputBuffer.GetAvailableBytesCount() - before;
    if (isMedia)
        _queuedMedia.push_back({_queuedTotal, timestamp});
    EnqueueForOutbound();
    return !IsEnqueueForDelete();
}

// The answer timeout runs from this moment. An entry already stored under the same id is replaced.
void BaseRTMPProtocol::AddPendingRequest(uint32_t id, const Variant &request) {
    _pendingRequests[id] = {request, Clock::now()};
}

// Hands over the request that an answer belongs to, and normally forgets it. A "_result" for play
// or publish only marks the entry, so the answer timeout keeps running until StreamCommandAnswered
// removes it. A further answer with the same id is reported as unknown.
bool BaseRTMPProtocol::TakePendingRequest(uint32_t id, bool isError, Variant &request) {
    auto it = _pendingRequests.find(id);
    if (it == _pendingRequests.end() || it->second.resultSeen)
        return false;
    const std::string fn = functionOf(it->second.request);
    if (!isError && (fn == "play" || fn == "publish")) {
        // Some servers answer these with a "_result" as well: what they owe is still the status.
        request = it->second.request;
        it->second.resultSeen = true;
        return true;
    }
    request = std::move(it->second.request);
    _pendingRequests.erase(it);
    return true;
}

void BaseRTMPProtocol::StreamCommandAnswered(uint32_t rtmpStreamId) {
    for (auto it = _pendingRequests.begin(); it != _pendingRequests.end();) {
        const std::string fn = functionOf(it->second.request);
        bool streamCommand = fn == "play" || fn == "publish";
        if (streamCommand && M_STREAMID(it->second.request) == rtmpStreamId)
            it = _pendingRequests.erase(it);
        else
            ++it;
    }
}

// A play or publish still counts as pending after its "_result", until a status arrives.
bool BaseRTMPProtocol::HasPendingRequest(const std::string &functionName) const {
    for (auto &[id, r] : _pendingRequests)
        if (functionOf(r.request) == functionName)
            return true;
    return false;
}

// Usable ids run from 1 to kMaxStreams - 1. Null stands for an id outside that range as well as
// for an empty slot.
BaseStream *BaseRTMPProtocol::GetRTMPStream(uint32_t rtmpStreamId) {
    if (rtmpStreamId == 0 || rtmpStreamId >= kMaxStreams)
        return nullptr;
    return _streams[rtmpStreamId];
}

// Reserves the slot with a placeholder that CreateINS or CreateONS later replaces. A taken slot is
// refused, since overwriting it would lose the stream it owns.
RTMPStream *BaseRTMPProtocol::CreateNeutralStream(uint32_t rtmpStreamId) {
    if (rtmpStreamId == 0 || rtmpStreamId >= kMaxStreams) {
        FATAL("Invalid stream id %u", rtmpStreamId);
        return nullptr;
    }
    if (_streams[rtmpStreamId]) {
        FATAL("Stream slot %u is taken", rtmpStreamId);
        return nullptr;
    }
    auto *s = new RTMPStream(this, rtmpStreamId);
    _streams[rtmpStreamId] = s;
    return s;
}

BaseStream *BaseRTMPProtocol::NeutralSlot(uint32_t rtmpStreamId) {
    BaseStream *slot = GetRTMPStream(rtmpStreamId);
    if (!slot || slot->GetType() != ST_NEUTRAL_RTMP) {
        FATAL("Stream %u is not a neutral stream", rtmpStreamId);
        return nullptr;
    }
    return slot;
}

// Takes over stream in every case: on failure it is deleted and the neutral stream stays in its
// slot, so the caller must not use the pointer again. On success the new stream is stored before
// the old one is deleted, so the slot never points at a deleted object. The id is used unchecked;
// callers go through NeutralSlot first.
bool BaseRTMPProtocol::ReplaceNeutralStream(uint32_t rtmpStreamId, BaseStream *stream) {
    if (GetApplication() && !stream->SetStreamsManager(GetApplication()->GetStreamsManager())) {
        delete stream;
        return false;
    }
    BaseStream *slot = _streams[rtmpStreamId];
    _streams[rtmpStreamId] = stream;
    BaseStream::Delete(slot);
    return true;
}

// The slot owns the returned stream, so the caller must not delete it.
InNetRTMPStream *BaseRTMPProtocol::CreateINS(uint32_t channelId, uint32_t rtmpStreamId, const std::string &streamName) {
    if (!NeutralSlot(rtmpStreamId))
        return nullptr;
    auto *s = new InNetRTMPStream(this, streamName, rtmpStreamId, channelId);
    return ReplaceNeutralStream(rtmpStreamId, s) ? s : nullptr;
}

BaseOutNetRTMPStream *BaseRTMPProtocol::CreateONS(uint32_t rtmpStreamId, const std::string &streamName,
                                                  uint64_t inStreamType) {
    if (!NeutralSlot(rtmpStreamId))
        return nullptr;
    BaseOutNetRTMPStream *s = BaseOutNetRTMPStream::GetInstance(this, streamName, rtmpStreamId, inStreamType);
    return s && ReplaceNeutralStream(rtmpStreamId, s) ? s : nullptr;
}

// Empties the slot before deleting, after which CreateNeutralStream can use the id again.
bool BaseRTMPProtocol::CloseStream(uint32_t rtmpStreamId) {
    BaseStream *s = GetRTMPStream(rtmpStreamId);
    if (!s)
        return false;
    _streams[rtmpStreamId] = nullptr;
    BaseStream::Delete(s);
    return true;
}

// From here on the connection owns the stream and DeleteStreams will delete it. A duplicate is
// refused because the same pointer would then be deleted twice.
bool BaseRTMPProtocol::RegisterLocalStream(BaseStream *stream) {
    if (!stream || std::find(_localStreams.begin(), _localStreams.end(), stream) != _localStreams.end())
        return false;
    _localStreams.push_back(stream);
    return true;
}

// Deletes the stream as well as removing it from the list, so the pointer is dead after a true
// result. A stream that was not registered is left alone and gives false.
bool BaseRTMPProtocol::RemoveLocalStream(BaseStream *stream) {
    auto it = std::find(_localStreams.begin(), _localStreams.end(), stream);
    if (it == _localStreams.end())
        return false;
    _localStreams.erase(it);
    // Out streams linked one way (their side only) must not keep pointing at it.
    for (BaseStream *s : _streams)
        if (s && TagKindOf(s->GetType(), ST_OUT))
            if (auto *out = static_cast<BaseOutStream *>(s); out->GetInStream() == stream)
                out->UnLink(true);
    BaseStream::Delete(stream);
    return true;
}
