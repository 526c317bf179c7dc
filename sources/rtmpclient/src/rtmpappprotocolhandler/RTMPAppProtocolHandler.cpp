/*
 * Connects the RTMP protocol layer to the NetConnection and NetStream objects of the client.
 * Outgoing calls are built with the message factory and sent through one logging helper; incoming
 * answers are matched to a NetConnection by protocol and to a NetStream by stream id, then handed
 * on as events. Local media enters through SendMedia, which needs a header packet first to create
 * the source stream, and played media leaves through a sink made when play starts.
 */
#include "RTMPAppProtocolHandler.h"

#include "BaseClientApplication.h"
#include "BaseOutNetRTMPStream.h"
#include "BaseRTMPProtocol.h"
#include "InLocalRTMPStream.h"
#include "InNetRTMPStream.h"
#include "Logger.h"
#include "NetConnection.h"
#include "NetStream.h"
#include "OutLocalRTMPStream.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "RedactedText.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "StreamsManager.h"
#include "URI.h"

#include <algorithm>
#include <cctype>

namespace app_rtmpclient {

namespace {

Variant statusEvent(const char *code) {
    Variant event;
    event["code"] = code;
    return event;
}

// Shaped like a server status, so the owner handles a local failure the same way as one reported
// by the server.
Variant failureEvent(const std::string &description) {
    Variant event;
    event["code"] = "NetConnection.Connect.Failed";
    event["description"] = description;
    event["level"] = "error";
    return event;
}

// Accepts null, because the warnings in the media path are also printed when the stream was not
// found at all.
std::string typeTag(BaseStream *stream) { return stream ? TagToString(stream->GetType()) : "null"; }

}  // namespace

RTMPAppProtocolHandler::RTMPAppProtocolHandler(const Variant &configuration)
    : BaseRTMPAppProtocolHandler(configuration) {}

RTMPAppProtocolHandler::~RTMPAppProtocolHandler() { INFO("%s: \n", "~RTMPAppProtocolHandler"); }

// The one place where a failed request is logged. The message text is redacted first, since a
// connect can carry a user name and password.
bool RTMPAppProtocolHandler::send(BaseRTMPProtocol *pTo, Variant &message, bool track) {
    if (SendRTMPMessage(pTo, message, track))
        return true;
    FATAL("Unable to send request:\n%s", STR(redactedText(message)));
    return false;
}

bool RTMPAppProtocolHandler::OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) {
    Variant parameters = pFrom->GetCustomParameters();
    // The connection is attached before the connect request goes out, because the answer is
    // matched to its owner through findByProtocol. If the id no longer names a connection, nothing
    // is attached.
    if (NetConnection *connection = NetConnection::getConnection(uint32_t(parameters["connectionid"])))
        connection->attachProtocol(pFrom);
    URI uri;
    // The result is not tested here: for an invalid URI appName returns an empty string, and
    // SendInvokeConnect then stops with "Invalid uri".
    URI::FromVariant(parameters["uri"], uri);
    INFO("%s: \n%s\n", "OutboundConnectionEstablished", STR(redactedText(parameters)));
    // A user name and password given with the connect go as two arguments after the command
    // object; otherwise the one argument is null.
    Variant extra;
    // Both values must be strings. With just one of them, extra stays null and the connect is sent
    // without credentials.
    if (parameters["username"].IsString() && parameters["password"].IsString()) {
        extra.IsArray(true);
        extra.PushToArray(parameters["username"]);
        extra.PushToArray(parameters["password"]);
    }
    return SendInvokeConnect(pFrom, uri, extra);
}

bool RTMPAppProtocolHandler::InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request) {
    INFO("%s request \n%s\n", "InboundMessageAvailable", STR(redactedText(request)));
    return BaseRTMPAppProtocolHandler::InboundMessageAvailable(pFrom, request);
}

// Unlike a split into application and stream, the whole path with its parameters becomes the
// application name: "/live/room?x=1" gives "live/room?x=1". One slash is removed at each end, so
// "/" ends up empty.
std::string RTMPAppProtocolHandler::appName(const URI &uri) {
    std::string app = uri.IsValid() ? uri.fullDocumentPathWithParameters() : "";
    if (!app.empty() && app.front() == '/')
        app.erase(0, 1);
    if (!app.empty() && app.back() == '/')
        app.pop_back();
    return app;
}

bool RTMPAppProtocolHandler::SendInvokeConnect(BaseRTMPProtocol *pTo, URI uri, const Variant &extraArguments) {
    std::string app = appName(uri);
    if (app.empty()) {
        FATAL("Invalid uri: %s", STR(redactedUri(uri.fullUri())));
        // The reason is stored on the protocol as well as logged, so that it is still known when
        // the connection is taken down.
        pTo->SetLastError("Invalid uri");
        return false;
    }
    std::string tcUrl = uri.fullUri();
    std::string doc = uri.fullDocumentPathWithParameters();
    if (!doc.empty() && doc.front() == ':') {
        std::string without = doc.substr(1);
        // The search goes on behind the replaced text, so what was just written is not examined
        // again.
        for (size_t at = tcUrl.find(doc); at != std::string::npos; at = tcUrl.find(doc, at + without.size()))
            tcUrl.replace(at, doc.size(), without);
    }
    Variant connect =
        RTMPMessageFactory::GetInvokeConnect(app, tcUrl, 3191, 239, "Sonvela", false, "", tcUrl, 252, 1, 0);
    // An array adds each element as its own argument, which is how user name and password become
    // two. Anything else, null included, is added as a single argument.
    if (extraArguments.IsArray()) {
        for (uint32_t i = 0; i < extraArguments.MapDenseSize(); ++i)
            M_INVOKE_PARAMS(connect).PushToArray(extraArguments[i]);
    } else {
        M_INVOKE_PARAMS(connect).PushToArray(extraArguments);
    }
    if (!connect.IsMap()) {
        FATAL("Unable to craft the connect request");
        return false;
    }
    return send(pTo, connect, true);
}

// Sends a call with exactly one argument. An array passed here stays one nested argument instead
// of being spread out as in SendInvokeConnect.
bool RTMPAppProtocolHandler::SendInvoke(BaseRTMPProtocol *pTo, const std::string &functionName,
                                        const Variant &argument) {
    Variant parameters;
    parameters.IsArray(true);
    parameters.PushToArray(argument);
    Variant message = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 0, functionName, parameters);
    return send(pTo, message, true);
}

// Works in three steps: judge the answer, store an error text on the protocol, then send one event
// to the owner. The connection is looked up late, so the error text is kept even when no owner is
// found.
bool RTMPAppProtocolHandler::ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request,
                                                        Variant &response) {
    bool ok = true;
    std::string function = M_INVOKE_FUNCTION(response);
    const Variant &params = M_INVOKE_PARAMS(response);
    const Variant &status = params[1u];
    // Everything below that reads the code depends on this flag, as a server may answer without a
    // status object or with a code that is not a string.
    bool usable = status.IsMap() && status["code"].IsString();
    bool ackFailed = false;
    if (function == "_result") {
        // A "_result" is not enough by itself; its status must also carry the success code.
        if (!usable || std::string(status["code"]) != "NetConnection.Connect.Success") {
            FATAL("Connect failed:\n%s", STR(redactedText(response)));
            ok = false;
        } else {
            Variant ack = RTMPMessageFactory::GetWindowAckSize(2500000);
            if (!SendRTMPMessage(pFrom, ack, false)) {
                FATAL("Unable to send message to client");
                ok = false;
                ackFailed = true;
            }
        }
    } else {
        // Each part is checked before it is read, so an oddly shaped error falls into the general
        // failure branch.
        bool rejection = function == "_error" && params.IsMap() && params.MapSize() > 1 && status.IsMap() &&
                         status.HasKey("level") && status["level"].IsString() &&
                         std::string(status["level"]) == "error" && status.HasKey("code") &&
                         status["code"].IsString() && std::string(status["code"]) == "NetConnection.Connect.Rejected" &&
                         status.HasKey("description") && status["description"].IsString() &&
                         !std::string(status["description"]).empty();
        if (rejection) {
            std::string d = status["description"];
            std::string folded;
            // Lower case and the removal of spaces, tabs and ampersands make the test independent
            // of formatting: "Code = 403 & Reason = NeedAuth" becomes "code=403reason=needauth".
            for (char c : d)
                if (c != ' ' && c != '\t' && c != '&')
                    folded += char(std::tolower(static_cast<unsigned char>(c)));
            // A demand for authentication is left out of the fatal log, but it is still a failed
            // connect and the owner still gets the status.
            if (folded.find("code=403") == std::string::npos && folded.find("reason=needauth") == std::string::npos)
                FATAL("Unable to connect. Error was:\n%s", STR(redactedText(response)));
        } else {
            FATAL("Connect failed:\n%s", STR(redactedText(response)));
        }
        ok = false;
    }
    // The server's code is put into the stored error when there is one; otherwise the text stays
    // general.
    if (!ok)
        pFrom->SetLastError(usable ? "connect refused: " + std::string(status["code"]) : "connect refused");
    NetConnection *connection = NetConnection::findByProtocol(pFrom);
    if (!connection) {
        FATAL("Unable to find netconnection");
        return false;
    }
    Variant event;
    if (ackFailed) {
        // The server said yes but the connection cannot go on: the owner must not hear success.
        event = failureEvent("Unable to send message to client");
    } else if (usable) {
        // The server's status is passed on unchanged, for success and refusal alike, so the owner
        // can read the code and description itself.
        event = status;
    } else {
        // Without a readable code an event is made up, so the owner still gets a code to act on.
        // The function name shows what kind of answer came.
        event["functionName"] = function;
        event["code"] = "NetConnection.Connect.Rejected";
        event["description"] = "Unknown reason";
        event["level"] = "status";
    }
    connection->notify(event);
    return ok;
}

bool RTMPAppProtocolHandler::ProcessInvokeGenericResult(BaseRTMPProtocol *, Variant &request, Variant &response) {
    INFO("Invoke result: Request:\n%s\nResponse:\n%s", STR(redactedText(request)), STR(redactedText(response)));
    return true;
}

bool RTMPAppProtocolHandler::SendInvokeCreateStream(BaseRTMPProtocol *pTo, uint32_t &transactionId) {
    Variant message = RTMPMessageFactory::GetInvokeCreateStream();
    if (!send(pTo, message, true))
        return false;
    // Read right after the send: the id before the next one belongs to the message just sent, so 5
    // as next means 4 here. Another tracked request in between would give the wrong id. When the
    // send fails, the caller's variable is not changed.
    transactionId = pTo->GetNextInvokeId() - 1;
    return true;
}

// The id of the original request finds the NetStream that is waiting, because the server's stream
// id is not yet tied to one. Success ties the two together; failure removes the waiting stream.
// Either way the listener gets onStreamCreate with a success flag.
bool RTMPAppProtocolHandler::ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request,
                                                             Variant &response) {
    INFO("%s, Request:\n%s\nResponse:\n%s\n", "ProcessInvokeCreateStreamResult", STR(request.ToString()),
         STR(response.ToString()));
    bool ok = true;
    uint32_t transactionId = uint32_t(M_INVOKE_ID(request));
    const Variant &id = M_INVOKE_PARAM(response, 1);
    uint32_t streamId = 0;
    if (std::string(M_INVOKE_FUNCTION(response)) != "_result" || !id.IsNumeric()) {
        FATAL("createStream failed:\n%s", STR(response.ToString()));
        ok = false;
    } else {
        // Only a whole number in the layer's slot range names a stream; NaN, 0, 256 and
        // fractions do not.
        double value = double(id);
        // The negated range test also catches NaN, which fails both comparisons, and it runs
        // before the conversion, so the cast sees values in range. A value of 1.5 converts to 1
        // and is rejected as unequal.
        if (!(value >= 1 && value < BaseRTMPProtocol::kMaxStreams) || value != double(uint32_t(value))) {
            FATAL("createStream failed:\n%s", STR(response.ToString()));
            ok = false;
        } else {
            streamId = uint32_t(value);
            // The id is also claimed in the protocol layer before the NetStream hears of it; if
            // that fails, the whole answer counts as failed.
            if (!pFrom->CreateNeutralStream(streamId)) {
                FATAL("Unable to create neutral stream");
                ok = false;
            }
        }
    }
    if (!ok)
        pFrom->SetLastError("createStream failed");
    NetConnection *connection = NetConnection::findByProtocol(pFrom);
    if (!connection) {
        FATAL("Unable to find netconnection");
        return false;
    }
    if (ok) {
        // The event is sent when the connection accepted the pairing and the stream can be found
        // under its new id; otherwise nobody is told.
        if (connection->streamCreated(transactionId, streamId)) {
            if (NetStream *stream = connection->getStream(streamId)) {
                Variant event;
                event["success"] = true;
                stream->dispatchEvent("onStreamCreate", event);
            }
        }
    } else if (NetStream *stream = connection->getPendingStream(transactionId)) {
        // The stream is removed before its listener is called, so code that reacts to the failure
        // finds it already gone from the connection.
        connection->removeStream(stream);
        Variant event;
        event["success"] = false;
        stream->dispatchEvent("onStreamCreate", event);
    }
    return ok;
}

bool RTMPAppProtocolHandler::SendInvokePublish(BaseRTMPProtocol *pTo, uint32_t streamId,
                                               const std::string &streamName, const std::string &type) {
    Variant fcPublish = RTMPMessageFactory::GetInvokeFCPublish(streamName);
    Variant publish = RTMPMessageFactory::GetInvokePublish(streamId, streamName, type);
    // FCPublish goes first, and publish is not sent when that send fails, so false can mean that
    // one or neither has left.
    return send(pTo, fcPublish, true) && send(pTo, publish, true);
}

bool RTMPAppProtocolHandler::SendInvokePlay(BaseRTMPProtocol *pTo, uint32_t streamId, const std::string &streamName,
                                            double start, double length) {
    Variant fcSubscribe = RTMPMessageFactory::GetInvokeFCSubscribe(streamName);
    Variant play = RTMPMessageFactory::GetInvokePlay(streamId, streamName, start, length);
    // Same order as for publishing: the subscription call must be sent before play is tried.
    return send(pTo, fcSubscribe, true) && send(pTo, play, true);
}

bool RTMPAppProtocolHandler::SendInvokeCloseStream(BaseRTMPProtocol *pTo, uint32_t streamId) {
    Variant close = RTMPMessageFactory::GetInvokeCloseStream(streamId);
    // Sent untracked. A status that comes back for the closed stream is recognised and ignored in
    // ProcessInvokeOnStatus.
    return send(pTo, close, false);
}

bool RTMPAppProtocolHandler::SendNotify(BaseRTMPProtocol *pTo, uint32_t streamId, const std::string &handlerName,
                                        const Variant &arguments) {
    BaseStream *stream = pTo->GetRTMPStream(streamId);
    // The kind is checked before the static_cast below, which would be undefined for a stream of
    // another class. Data can thus be sent on a published stream, not on a played one.
    if (!stream || !TagKindOf(stream->GetType(), ST_OUT_NET_RTMP))
        return false;
    Variant list;
    // An array is taken as the complete argument list; a single value is wrapped so that it
    // becomes the one argument.
    if (arguments.IsArray()) {
        list = arguments;
    } else {
        list.IsArray(true);
        list.PushToArray(arguments);
    }
    Variant message = RTMPMessageFactory::GetNotify(3, streamId, 0, true, handlerName, list);
    return static_cast<BaseOutNetRTMPStream *>(stream)->SendStreamMessage(message);
}

// Builds the local streams that a start status calls for, then tells the NetStream. When a step
// fails, the code in the event is replaced, so the listener does not hear of a start that did not
// work.
bool RTMPAppProtocolHandler::ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) {
    uint32_t streamId = M_STREAMID(request);
    NetConnection *connection = NetConnection::findByProtocol(pFrom);
    if (!connection) {
        FATAL("Unable to find netconnection");
        return false;
    }
    NetStream *stream = connection->getStream(streamId);
    // The closed ids are consulted after the live lookup, so a stream that now uses the same id
    // gets its own status.
    if (!stream && connection->isClosedStream(streamId)) {
        // The server's answer to our closeStream, or a status that crossed it: nobody listens.
        INFO("onStatus for the closed stream %u ignored", streamId);
        return true;
    }
    if (!stream) {
        FATAL("invalid onStatus:\n%s", STR(request.ToString()));
        return false;
    }
    bool ok = true;
    Variant event;
    const Variant &info = M_INVOKE_PARAM(request, 1);
    if (!info.IsMap() || !info["code"].IsString()) {
        FATAL("invalid onStatus:\n%s", STR(request.ToString()));
        // A malformed status still reaches the listener, as an unknown error, before false is
        // returned.
        event["code"] = "NetStream.Unknown.Error";
        ok = false;
    } else {
        std::string code = info["code"];
        event["code"] = code;
        if (code == "NetStream.Play.Start") {
            InNetRTMPStream *in = pFrom->CreateINS(M_CHANNELID(request), streamId, stream->name());
            if (!in) {
                FATAL("Unable to create stream");
                event["code"] = "NetStream.Unknown.Error";
            } else {
                // The sink passes incoming media to the NetStream and is given a reference to it
                // rather than a name to look up.
                auto *sink = new OutLocalRTMPStream(pFrom, stream->name(), stream->selfReference());
                BaseClientApplication *app = pFrom->GetApplication();
                if (!app || !sink->SetStreamsManager(app->GetStreamsManager())) {
                    FATAL("Unable to set the streams manager");
                    // The sink has not been registered or linked at this point, so it has to be
                    // deleted here.
                    BaseStream::Delete(sink);
                    event["code"] = "NetStream.Unknown.Error";
                    FATAL("Unable to create outbound stream");
                    ok = false;
                } else {
                    // Registration comes before Link, so the protocol knows the sink before media
                    // can flow into it.
                    pFrom->RegisterLocalStream(sink);
                    in->Link(sink, true);
                }
            }
        } else if (code == "NetStream.Publish.Start") {
            // This creates the sending side alone. It has no source until SendMedia receives a
            // header packet.
            if (!pFrom->CreateONS(streamId, stream->name(), ST_IN_NET_RTMP)) {
                event["code"] = "NetStream.Unknown.Error";
                FATAL("Unable to create outbound stream");
                ok = false;
            }
        }
    }
    // Sent last, so a listener that starts sending media on NetStream.Publish.Start finds the
    // outgoing stream in place.
    stream->dispatchEvent("onStatus", event);
    return ok;
}

bool RTMPAppProtocolHandler::ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request) {
    uint32_t streamId = M_STREAMID(request);
    NetConnection *connection = NetConnection::findByProtocol(pFrom);
    if (!connection) {
        FATAL("Unable to find netconnection");
        return false;
    }
    const Variant &params = M_NOTIFY_PARAMS(request);
    // A first parameter that is not a string becomes empty text and ends in the warning below, not
    // in a failed conversion.
    std::string first = params[0u].IsString() ? std::string(params[0u]) : "";
    if (first == "onTextData" || first == "onMetaData") {
        // Data for an id without a NetStream is dropped and still counts as handled, so late
        // metadata does not end the connection.
        if (NetStream *stream = connection->getStream(streamId)) {
            Variant argument = params[1u];
            stream->dispatchEvent(first, argument);
        }
    } else {
        WARN("%s not yet implemented", "ProcessNotify");
    }
    return true;
}

bool RTMPAppProtocolHandler::ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request) {
    Variant control = M_USRCTRL(request);
    uint32_t streamId = uint32_t(control[RM_USRCTRL_STREAMID]);
    NetConnection *connection = NetConnection::findByProtocol(pFrom);
    if (!connection) {
        FATAL("Unable to find netconnection for protocol <%p>\n", static_cast<void *>(pFrom));
        return false;
    }
    // The listener gets the whole control message, whatever its type, before the protocol layer
    // acts on it.
    if (NetStream *stream = connection->getStream(streamId))
        stream->dispatchEvent("onEvent", control);
    // The end of a stream is finished with once the listener knows; the other types go on to the
    // base handler.
    if (uint16_t(control[RM_USRCTRL_TYPE]) == RM_USRCTRL_TYPE_STREAM_EOF)
        return true;
    return BaseRTMPAppProtocolHandler::ProcessUsrCtrl(pFrom, request);
}

// Turns the loss of a published stream into a "closed" status for its owner. Streams of other
// kinds or of other protocols are ignored, as is one whose NetStream has already been removed.
void RTMPAppProtocolHandler::SignalStreamUnRegistered(BaseStream *stream) {
    if (!stream || !stream->GetProtocol() || stream->GetProtocol()->GetType() != PT_OUTBOUND_RTMP ||
        !TagKindOf(stream->GetType(), ST_OUT_NET_RTMP))
        return;
    NetConnection *connection = NetConnection::findByProtocol(stream->GetProtocol());
    if (!connection) {
        INFO("Unable to find netconnection for protocol <%p>\n", static_cast<void *>(stream->GetProtocol()));
        return;
    }
    NetStream *netStream = connection->getStream(stream->GetRTMPStreamId());
    if (!netStream)
        return;
    // Removal comes before the event, so the listener sees the connection without this stream. The
    // pointer is used afterwards, so removeStream must leave the object alive.
    connection->removeStream(netStream);
    Variant event = statusEvent("closed");
    netStream->dispatchEvent("onStatus", event);
}

// Puts the five FLV bytes for AVC before the length-prefixed units: frame kind and codec, packet
// type, and a 24-bit composition offset. A key frame with pts 120 and dts 80 starts 0x17, 1, 0, 0,
// 40.
std::vector<uint8_t> RTMPAppProtocolHandler::videoTagBody(const StreamAVPacket &packet) {
    const StreamAVPacket::AVData *data = packet.data();
    int32_t size = 0;
    const uint8_t *bytes = data && data->count() > 0 ? data->data(0, &size) : nullptr;
    std::vector<uint8_t> units = InLocalRTMPStream::avcToLengthPrefixed(bytes, bytes ? uint32_t(std::max(0, size)) : 0);
    double difference = packet.pts() - packet.dts();
    // The limit is 2 to the power of 24, the first value that no longer fits in three bytes.
    // Negative or larger differences are sent as 0.
    uint32_t cts = difference > 0 && difference < 16777216.0 ? uint32_t(difference) : 0;
    std::vector<uint8_t> body;
    body.reserve(units.size() + 5);
    body.insert(body.end(), {uint8_t(packet.isKeyFrame() ? 0x17 : 0x27), 0x01, uint8_t(cts >> 16), uint8_t(cts >> 8),
                             uint8_t(cts)});
    body.insert(body.end(), units.begin(), units.end());
    return body;
}

// Packs the format into one byte: codec 10 in the upper half, then rate, sample size and channels.
// 44100 Hz, 16 bits and stereo give 0xA0 + 12 + 2 + 1 = 0xAF; 16000 Hz, 16 bits and mono give
// 0xAA.
std::vector<uint8_t> RTMPAppProtocolHandler::audioTagBody(const StreamAVPacket &packet, const StreamParam &param) {
    static const int32_t rates[] = {5500, 11000, 22000, 44000};
    // The default serves rates above the table: 44100 is over 44000, matches no entry and keeps
    // index 3.
    uint8_t rateIndex = 3;
    for (uint8_t i = 0; i < 4; ++i)
        if (param.sampleRate <= rates[i]) {
            rateIndex = i;
            break;
        }
    // 16 bits give 1 and 8 bits give 0.
    uint8_t sizeBit = uint8_t((param.bitsPerSample / 8 - 1) & 1);
    uint8_t typeBit = uint8_t((param.channels / 2) & 1);
    const StreamAVPacket::AVData *data = packet.data();
    int32_t size = 0;
    const uint8_t *bytes = data && data->count() > 0 ? data->data(0, &size) : nullptr;
    std::vector<uint8_t> body;
    body.reserve(size_t(std::max(0, size)) + 2);
    body.push_back(uint8_t(0xA0 | (rateIndex << 2) | (sizeBit << 1) | typeBit));
    // Marks a raw AAC frame. The codec configuration does not come this way; SendMedia gives it to
    // the source stream.
    body.push_back(0x01);
    if (bytes && size > 0)
        body.insert(body.end(), bytes, bytes + size);
    return body;
}

bool RTMPAppProtocolHandler::SendMedia(BaseRTMPProtocol *pTo, uint32_t streamId, const StreamAVPacket &packet,
                                       const StreamParam &param) {
    return __SendMedia_noLock(pTo, streamId, packet, param);
}

// Handles two kinds of packet. A header packet builds a new source from its codec data and links
// it to the outgoing stream; any other packet is wrapped as an FLV tag body and sent, which fails
// until a header has come.
bool RTMPAppProtocolHandler::__SendMedia_noLock(BaseRTMPProtocol *pTo, uint32_t streamId,
                                                const StreamAVPacket &packet, const StreamParam &param) {
    BaseStream *stream = pTo ? pTo->GetRTMPStream(streamId) : nullptr;
    if (!stream || !TagKindOf(stream->GetType(), ST_OUT_NET_RTMP)) {
        WARN("OutStream are not found or be %s\n", STR(typeTag(stream)));
        return false;
    }
    auto *out = static_cast<BaseOutNetRTMPStream *>(stream);
    if (packet.isHeader()) {
        // The old source is unlinked before it is removed, so the outgoing stream does not keep a
        // pointer to it. This lets the codec settings change while publishing.
        if (BaseInStream *old = out->GetInStream()) {
            out->UnLink(true);
            pTo->RemoveLocalStream(old);
        }
        const StreamAVPacket::AVData *data = packet.data();
        int32_t size = 0;
        const uint8_t *bytes = data && data->count() > 0 ? data->data(0, &size) : nullptr;
        auto *source = new InLocalRTMPStream(pTo, streamId);
        // The codec data is set before Link, so the outgoing stream never meets a source without
        // it.
        source->setCodecData(bytes, bytes ? uint32_t(std::max(0, size)) : 0, packet.type());
        BaseClientApplication *app = pTo->GetApplication();
        if (!app || !source->SetStreamsManager(app->GetStreamsManager())) {
            // Until registration succeeds the source belongs to this function, so both failure
            // paths delete it.
            BaseStream::Delete(source);
            return false;
        }
        if (!pTo->RegisterLocalStream(source)) {
            FATAL("Unable to register input local stream");
            BaseStream::Delete(source);
            return false;
        }
        out->Link(source, false);
        return true;
    }
    BaseInStream *source = out->GetInStream();
    if (!source || !TagKindOf(source->GetType(), ST_IN_FILE_RTMP)) {
        WARN("InStream are not found or be %s\n", STR(typeTag(source)));
        return false;
    }
    bool isAudio = param.isAudio();
    // The param decides between audio and video, not the packet, and its rate, size and channels
    // are used for audio alone.
    std::vector<uint8_t> body = isAudio ? audioTagBody(packet, param) : videoTagBody(packet);
    return out->FeedData(body.data(), uint32_t(body.size()), 0, uint32_t(body.size()), packet.pts(), packet.dts(),
                         isAudio);
}

// Decides what happens to media that arrives here: it is dropped quietly while the connection
// remembers closed streams, and is otherwise an error that returns false. The arguments are used
// for the log line, not for playback.
bool RTMPAppProtocolHandler::FeedAVData(BaseRTMPProtocol *pFrom, const uint8_t *, uint32_t dataLength,
                                        uint32_t processedLength, uint32_t totalLength, double pts, double dts,
                                        bool isAudio) {
    // A played stream we closed: the server's media already on the way still comes, until the
    // server has read the close. Only a stream id handed out again ends this allowance.
    if (NetConnection *connection = NetConnection::findByProtocol(pFrom); connection && connection->hasClosedStreams())
        return true;
    FATAL("FeedAVData: DL:%u PL:%u TL:%u PTS:%f DTS:%f %s\n", dataLength, processedLength, totalLength, pts, dts,
          isAudio ? "audio" : "video");
    return false;
}

}  // namespace app_rtmpclient
