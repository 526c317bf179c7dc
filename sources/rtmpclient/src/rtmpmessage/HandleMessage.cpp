/*
 * Turns each queued request into a call on the connection or stream it names, on the RTMP thread.
 * RTMPMessageQueue::handleAll passes in the messages one by one; the header's "msgType" picks the
 * branch and its ids find the target. Targets are looked up when the request runs, not when it was
 * posted, so one that has gone by then is simply passed over.
 */
#include "HandleMessage.h"

#include "Logger.h"
#include "NetConnection.h"
#include "NetStream.h"
#include "RTMPClientManager.h"
#include "RedactedText.h"
#include "StreamAVPacket.h"
#include "URI.h"
#include "Variant.h"

namespace app_rtmpclient {

namespace {

void logged(const Variant &request) { INFO("HandleMessage param: %s", STR(redactedText(request))); }

}  // namespace

int32_t HandleMessage(Variant &request, StreamAVPacket *packet) {
    const Variant &header = request[0u];
    // A request without a text type is ignored, and 1 lets the loop go on.
    if (!header["msgType"].IsString())
        return 1;
    std::string type = header["msgType"];
    // Stays 1 when the target is not found: a late request for a closed stream is no failure.
    int32_t result = 1;
    auto connection = [&]() { return NetConnection::getConnection(uint32_t(header["connectionid"])); };
    auto stream = [&]() -> NetStream * {
        NetConnection *c = connection();
        return c ? c->getStream(uint32_t(uint64_t(header["streamid"]))) : nullptr;
    };
    if (type == "NetConnection.Connect") {
        logged(request);
        // Parsed here for the log line only; startConnect parses the URI again and reports an
        // invalid one.
        URI uri;
        URI::FromVariant(request[1u]["uri"], uri);
        INFO("uri: %s", STR(redactedText(uri.ToVariant())));
        result = RTMPClientManager::startConnect(request[1u]) ? 1 : 0;
    } else if (type == "NetConnection.Invoke") {
        if (NetConnection *c = connection())
            c->invoke(header["functionName"], request[1u], true);
    } else if (type == "NetConnection.Close") {
        logged(request);
        if (NetConnection *c = connection())
            c->close(true);
    } else if (type == "NetStream.Attach") {
        logged(request);
        if (NetConnection *c = connection())
            if (NetStream *s = c->getAttachedStream(uint32_t(header["streamid"])))
                result = s->attach(c, true) ? 1 : 0;
    } else if (type == "NetStream.Close") {
        logged(request);
        if (NetStream *s = stream())
            result = s->close(true) ? 1 : 0;
    } else if (type == "NetStream.Play") {
        logged(request);
        if (NetStream *s = stream()) {
            Variant parameters = request[1u];
            result = s->play(header["functionName"], parameters, true) ? 1 : 0;
        }
    } else if (type == "NetStream.Publish") {
        logged(request);
        if (NetStream *s = stream())
            result = s->publish(header["functionName"], header["functionType"], true) ? 1 : 0;
    } else if (type == "NetStream.Send") {
        if (NetStream *s = stream()) {
            Variant parameters = request[1u];
            result = s->send(header["functionName"], parameters, true) ? 1 : 0;
        }
    } else if (type == "NetStream.SendMedia") {
        // Needs the packet as well as the stream; without one nothing is sent.
        if (NetStream *s = stream(); s && packet)
            result = s->sendMedia(*packet, true) ? 1 : 0;
    } else if (type == "RTMPClient.ShutDown") {
        logged(request);
        // A negative result makes handleAll free the rest of the batch unhandled and stops the
        // thread.
        result = -1;
    }
    return result;
}

}  // namespace app_rtmpclient
