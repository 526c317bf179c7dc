/*
 * Builds outgoing RTMP messages as nested Variant maps, each made of a header and one body.
 * Commands end up in GetInvoke: the stream commands get there through streamCommand, which puts in
 * the leading null, while connect passes its own command object. Window, chunk size, ack and user
 * control messages share the control helper, which fixes their channel and stream. Every header
 * comes from GetHeader. Nothing is kept between calls, so the builders can be called in any order.
 */
#include "RTMPMessageFactory.h"

Variant RTMPMessageFactory::GetHeader(uint32_t channelId, uint32_t streamId, uint32_t timestamp, uint32_t type,
                                      bool isAbsolute) {
    Variant h;
    h[RM_HEADER_CHANNELID] = channelId;
    h[RM_HEADER_TIMESTAMP] = timestamp;
    // The body is not serialized at this point, so its length is not known here and starts as 0.
    h[RM_HEADER_MESSAGELENGTH] = uint32_t(0);
    h[RM_HEADER_MESSAGETYPE] = type;
    h[RM_HEADER_STREAMID] = streamId;
    h[RM_HEADER_ISABSOLUTE] = isAbsolute;
    return h;
}

Variant RTMPMessageFactory::GetInvoke(uint32_t channelId, uint32_t streamId, double timestamp, bool isAbsolute,
                                      double requestId, const std::string &functionName, const Variant &parameters) {
    Variant m;
    m[RM_HEADER] = GetHeader(channelId, streamId, uint32_t(timestamp), RM_HEADER_MESSAGETYPE_INVOKE, isAbsolute);
    m[RM_INVOKE][RM_INVOKE_FUNCTION] = functionName;
    m[RM_INVOKE][RM_INVOKE_ID] = requestId;
    // An array is taken as the complete parameter list and stored as it is; any other value is
    // wrapped into a list of one. A caller whose single parameter is itself an array must
    // therefore wrap it first.
    if (parameters.IsArray()) {
        m[RM_INVOKE][RM_INVOKE_PARAMS] = parameters;
    } else {
        m[RM_INVOKE][RM_INVOKE_PARAMS].IsArray(true);
        m[RM_INVOKE][RM_INVOKE_PARAMS].PushToArray(parameters);
    }
    return m;
}

Variant RTMPMessageFactory::GetNotify(uint32_t channelId, uint32_t streamId, double timestamp, bool isAbsolute,
                                      const std::string &handlerName, const Variant &parameters) {
    Variant m;
    m[RM_HEADER] = GetHeader(channelId, streamId, uint32_t(timestamp), RM_HEADER_MESSAGETYPE_NOTIFY, isAbsolute);
    // The reference points into m, so m gets no further keys while params is being filled.
    Variant &params = m[RM_NOTIFY][RM_NOTIFY_PARAMS];
    params.IsArray(true);
    // The handler name shares the list with its arguments and has to come first: handler H with
    // the array [a, b] gives [H, a, b], and with a plain value p gives [H, p].
    params.PushToArray(handlerName);
    if (parameters.IsArray())
        for (uint32_t i = 0; i < parameters.MapDenseSize(); ++i)
            params.PushToArray(parameters[i]);
    else
        params.PushToArray(parameters);
    return m;
}

namespace {
Variant nullOr(const std::string &s) { return s.empty() ? Variant() : Variant(s); }
Variant streamCommand(uint32_t streamId, const std::string &name, std::initializer_list<Variant> args) {
    Variant params;
    params.IsArray(true);
    // This null stands where connect has its command object, so the arguments in args begin at
    // index 1.
    params.PushToArray(Variant());
    for (const Variant &a : args)
        params.PushToArray(a);
    return RTMPMessageFactory::GetInvoke(3, streamId, 0, false, 0, name, params);
}
} // namespace

// Mind the argument order: pageUrl comes before swfUrl here but after it in the object. Both are
// strings, so a swapped pair still compiles.
Variant RTMPMessageFactory::GetInvokeConnect(const std::string &appName, const std::string &tcUrl,
                                             double audioCodecs, double capabilities, const std::string &flashVer,
                                             bool fPad, const std::string &pageUrl, const std::string &swfUrl,
                                             double videoCodecs, double videoFunction, double objectEncoding) {
    Variant o;
    o["app"] = appName;
    o["tcUrl"] = tcUrl;
    // Only the two URLs turn into null when empty; app, tcUrl and flashVer are sent as given.
    o["swfUrl"] = nullOr(swfUrl);
    o["pageUrl"] = nullOr(pageUrl);
    o["flashVer"] = flashVer;
    o["fpad"] = fPad;
    o["audioCodecs"] = audioCodecs;
    o["videoCodecs"] = videoCodecs;
    o["videoFunction"] = videoFunction;
    o["capabilities"] = capabilities;
    o["objectEncoding"] = objectEncoding;
    Variant params;
    params.IsArray(true);
    params.PushToArray(o);
    // RTMP gives connect the transaction id 1, and it travels on message stream 0 because no
    // stream has been created yet.
    return GetInvoke(3, 0, 0, false, 1, "connect", params);
}

Variant RTMPMessageFactory::GetInvokeCreateStream() { return streamCommand(0, "createStream", {}); }
Variant RTMPMessageFactory::GetInvokeReleaseStream(const std::string &n) { return streamCommand(0, "releaseStream", {n}); }
Variant RTMPMessageFactory::GetInvokeFCPublish(const std::string &n) { return streamCommand(0, "FCPublish", {n}); }
Variant RTMPMessageFactory::GetInvokePublish(uint32_t id, const std::string &n, const std::string &mode) {
    return streamCommand(id, "publish", {n, mode});
}
Variant RTMPMessageFactory::GetInvokeFCSubscribe(const std::string &n) { return streamCommand(0, "FCSubscribe", {n}); }
Variant RTMPMessageFactory::GetInvokePlay(uint32_t id, const std::string &n, double start, double length) {
    // The parameter list becomes null, name, start, length.
    return streamCommand(id, "play", {n, start, length});
}
Variant RTMPMessageFactory::GetInvokeCloseStream(uint32_t id) { return streamCommand(id, "closeStream", {}); }
// The stream to delete is named by a parameter, not by the header: id 5 gives header stream 0 and
// parameters [null, 5.0], whereas closeStream with 5 gives header stream 5 and [null]. The cast is
// there because AMF0 numbers are doubles.
Variant RTMPMessageFactory::GetInvokeDeleteStream(uint32_t id) { return streamCommand(0, "deleteStream", {double(id)}); }

namespace {
// RTMP reserves channel 2 and message stream 0 for control messages. The value is stored directly
// under key, either as a plain number or as a map of fields.
Variant control(uint32_t type, const char *key, const Variant &value) {
    Variant m;
    m[RM_HEADER] = RTMPMessageFactory::GetHeader(2, 0, 0, type, false);
    m[key] = value;
    return m;
}
} // namespace

Variant RTMPMessageFactory::GetWindowAckSize(uint32_t value) {
    return control(RM_HEADER_MESSAGETYPE_WINACKSIZE, RM_WINACKSIZE, value);
}
Variant RTMPMessageFactory::GetChunkSize(uint32_t chunkSize) {
    return control(RM_HEADER_MESSAGETYPE_CHUNKSIZE, RM_CHUNKSIZE, chunkSize);
}
Variant RTMPMessageFactory::GetAck(uint32_t amount) { return control(RM_HEADER_MESSAGETYPE_ACK, RM_ACK, amount); }

Variant RTMPMessageFactory::GetUsrCtrlPingResponse(uint32_t timestamp) {
    Variant u;
    // The event type is a 16-bit field in RTMP, hence the narrowing cast.
    u[RM_USRCTRL_TYPE] = uint16_t(RM_USRCTRL_TYPE_PING_RESPONSE);
    u[RM_USRCTRL_TIMESTAMP] = timestamp;
    return control(RM_HEADER_MESSAGETYPE_USRCTRL, RM_USRCTRL, u);
}

Variant RTMPMessageFactory::GetUsrCtrlSetBufferLength(uint32_t streamId, uint32_t milliseconds) {
    Variant u;
    u[RM_USRCTRL_TYPE] = uint16_t(RM_USRCTRL_TYPE_STREAM_SET_BUFFER_LENGTH);
    // The stream concerned is named in the body, since the header that control makes always says
    // stream 0.
    u[RM_USRCTRL_STREAMID] = streamId;
    u[RM_USRCTRL_BUFFLEN] = milliseconds;
    return control(RM_HEADER_MESSAGETYPE_USRCTRL, RM_USRCTRL, u);
}
