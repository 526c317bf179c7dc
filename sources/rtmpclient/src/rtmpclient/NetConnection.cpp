/*
 * Tracks client connections and the streams that belong to them. A process-wide registry maps ids
 * to live connections, so queued requests can name a connection by id and protocols can be traced
 * back to their connection. connect, invoke and close post a request to the message queue, and the
 * latter two act at once when runNow is set. A stream waits under its request id until
 * streamCreated moves it under the server's stream id. The registry has its own mutex, apart from
 * the lock of each connection, and client callbacks are called with neither held by this code.
 */
#include "NetConnection.h"

#include "BaseRTMPAppProtocolHandler.h"
#include "BaseClientApplication.h"
#include "Logger.h"
#include "NetStream.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolTypes.h"
#include "RTMPAppProtocolHandler.h"
#include "RTMPMessageQueue.h"
#include "RedactedText.h"
#include "URI.h"

namespace app_rtmpclient {

namespace {

// Atomic, so connections constructed on different threads still get different ids.
std::atomic<uint32_t> nextConnectionId{0};

struct Registry {
    std::mutex mutex;
    std::map<uint32_t, NetConnection *> connections;
};
// A function-local static is built on first use, and the language makes that initialisation
// thread-safe.
Registry &registry() {
    static Registry r;
    return r;
}

}  // namespace

NetConnection::Client::Client() : function(&NetConnection::Client::defaultCallbackFun) {}

void NetConnection::Client::defaultCallbackFun(NetConnection *, Variant &event) {
    INFO("NetConnection DefaultCallbackFun Result:%s\n", STR(redactedText(event)));
}

NetConnection::NetConnection() : _id(nextConnectionId++) {}

// Leaves the registry first, so getConnection no longer finds this object once its members are
// being torn down. Unregistering does nothing if closeAll or a refused connect already took it
// out.
NetConnection::~NetConnection() {
    unregisterConnection(this);
    std::lock_guard lock(_lock);
    delete _client;
    _client = nullptr;
}

// A true result means that the request was queued, not that the server was reached. The client
// callback is installed before registration, so it is in place by the time others can look the
// connection up.
bool NetConnection::connect(const std::string &uri, const Client *client, Variant &parameters) {
    if (isConnected())
        return false;
    {
        std::lock_guard lock(_lock);
        if (!client) {
            delete _client;
            _client = nullptr;
        } else {
            if (!_client)
                _client = new Client();
            // Only the function is copied; the caller's Client object stays the caller's.
            _client->function = client->function;
        }
    }
    if (!registerConnection(this)) {
        INFO("netconnection already registered\n");
        return false;
    }
    URI parsed;
    if (!URI::FromString(uri, false, parsed) || parsed.scheme() != "rtmp") {
        FATAL("Invalid URI: %s", STR(redactedUri(uri)));
        // Refused before anything was posted: nothing will ever unregister it, so it must not stay.
        unregisterConnection(this);
        return false;
    }
    // These four keys are written into the caller's own Variant and replace values already there
    // under the same names.
    parameters["uri"] = parsed.ToVariant();
    parameters["connectionid"] = _id;
    parameters["protocol"] = CONF_PROTOCOL_OUTBOUND_RTMP;
    parameters["name"] = "rtmpclient";
    Variant request;
    // Slot 0 describes the message and slot 1 holds its arguments. Here the connection id travels
    // in slot 1, whereas Invoke and Close put it in slot 0.
    request[0u]["msgType"] = "NetConnection.Connect";
    request[1u] = parameters;
    return RTMPMessageQueue::instance().post(request);
}

bool NetConnection::invoke(const std::string &functionName, const Variant &parameters, bool runNow) {
    if (!runNow) {
        Variant request;
        request[0u]["msgType"] = "NetConnection.Invoke";
        request[0u]["functionName"] = functionName;
        request[0u]["connectionid"] = _id;
        request[1u] = parameters;
        return RTMPMessageQueue::instance().post(request);
    }
    // The immediate path sends on the calling thread and fails if no protocol is attached, it has
    // no application, or the handler is of another type.
    OutboundRTMPProtocol *p = protocol();
    if (!p || !p->GetApplication())
        return false;
    auto *handler = dynamic_cast<RTMPAppProtocolHandler *>(p->GetApplication()->GetProtocolHandler(PT_OUTBOUND_RTMP));
    return handler && handler->SendInvoke(p, functionName, parameters);
}

// Empties the map under the lock and returns its streams, which lets close reset and notify them
// without holding it.
std::vector<NetStream *> NetConnection::takeStreams(std::map<uint32_t, NetStream *> &map) {
    std::vector<NetStream *> streams;
    std::lock_guard lock(_lock);
    for (auto &[key, stream] : map)
        streams.push_back(stream);
    map.clear();
    return streams;
}

void NetConnection::close(bool runNow) {
    if (!runNow) {
        Variant request;
        request[0u]["msgType"] = "NetConnection.Close";
        request[0u]["connectionid"] = _id;
        request[1u] = Variant();
        RTMPMessageQueue::instance().post(request);
        return;
    }
    // The protocol is only queued for deletion here and stays attached; closeAll detaches it
    // itself afterwards.
    if (OutboundRTMPProtocol *p = protocol())
        p->EnqueueForDelete();
    // Created streams first, then those still waiting for their createStream answer; each told
    // once. The maps are emptied before any callback runs, so a callback sees a clean connection.
    for (auto *map : {&_createdStreams, &_pendingStreams}) {
        for (NetStream *stream : takeStreams(*map)) {
            // Reset comes before the event, so a callback that inspects the stream finds it
            // already reset.
            stream->reset();
            Variant event;
            event["code"] = "closed";
            stream->dispatchEvent("onStatus", event);
        }
    }
}

void NetConnection::attachProtocol(OutboundRTMPProtocol *protocol) {
    INFO("%s protocol <%p>\n", "attachProtocol", static_cast<void *>(protocol));
    _protocol.store(protocol);
}

NetConnection::Client *NetConnection::client() {
    std::lock_guard lock(_lock);
    return _client;
}

// The function pointer is copied under the lock and called after its release, so a callback may
// use this connection, for instance through client() or getStream(), without blocking on itself.
void NetConnection::notify(Variant &event) {
    Client::Function function = nullptr;
    {
        std::lock_guard lock(_lock);
        if (_client)
            function = _client->function;
    }
    if (function)
        function(this, event);
}

NetStream *NetConnection::getStream(uint32_t streamId) {
    std::lock_guard lock(_lock);
    auto it = _createdStreams.find(streamId);
    return it == _createdStreams.end() ? nullptr : it->second;
}

NetStream *NetConnection::getPendingStream(uint32_t requestId) {
    std::lock_guard lock(_lock);
    auto it = _pendingStreams.find(requestId);
    return it == _pendingStreams.end() ? nullptr : it->second;
}

NetStream *NetConnection::getAttachedStream(uint32_t localId) {
    std::lock_guard lock(_lock);
    auto it = _attachedStreams.find(localId);
    return it == _attachedStreams.end() ? nullptr : it->second;
}

// Filed under the request id, which must therefore be set beforehand; a second stream with the
// same request id replaces the first.
bool NetConnection::addPendingStream(NetStream *stream) {
    std::lock_guard lock(_lock);
    _pendingStreams[stream->requestId()] = stream;
    return true;
}

bool NetConnection::addAttachedStream(NetStream *stream) {
    std::lock_guard lock(_lock);
    _attachedStreams[stream->localId()] = stream;
    return true;
}

// Handles the server's answer to createStream: if request 5 is answered with stream id 1, the
// stream moves from pending key 5 to created key 1. It returns false when no stream waits under
// that request, for example because removeStream took it out meanwhile.
bool NetConnection::streamCreated(uint32_t requestId, uint32_t streamId) {
    std::lock_guard lock(_lock);
    auto it = _pendingStreams.find(requestId);
    if (it == _pendingStreams.end())
        return false;
    NetStream *stream = it->second;
    _pendingStreams.erase(it);
    _createdStreams[streamId] = stream;
    // The server may hand out an id again after a close; left in the set, it would make
    // isClosedStream report the new stream as closed.
    _closedStreamIds.erase(streamId);
    stream->setStreamId(streamId);
    return true;
}

// Entries go only if they hold this very stream, so another one filed under the same key survives.
// The result speaks of created streams alone: removing one that was merely pending returns false.
bool NetConnection::removeStream(NetStream *stream) {
    std::lock_guard lock(_lock);
    if (auto it = _pendingStreams.find(stream->requestId()); it != _pendingStreams.end() && it->second == stream)
        _pendingStreams.erase(it);
    auto it = _createdStreams.find(uint32_t(stream->streamId()));
    if (it == _createdStreams.end() || it->second != stream)
        return false;
    _createdStreams.erase(it);
    return true;
}

void NetConnection::removeAttachedStream(NetStream *stream) {
    std::lock_guard lock(_lock);
    if (auto it = _attachedStreams.find(stream->localId()); it != _attachedStreams.end() && it->second == stream)
        _attachedStreams.erase(it);
}

// Ids collect in a set, so reporting the same one twice changes nothing; it stays until
// streamCreated sees the id again.
void NetConnection::streamClosed(uint32_t streamId) {
    std::lock_guard lock(_lock);
    _closedStreamIds.insert(streamId);
}

bool NetConnection::isClosedStream(uint32_t streamId) const {
    std::lock_guard lock(_lock);
    return _closedStreamIds.count(streamId) != 0;
}

bool NetConnection::hasClosedStreams() const {
    std::lock_guard lock(_lock);
    return !_closedStreamIds.empty();
}

NetConnection *NetConnection::getConnection(uint32_t id) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().connections.find(id);
    return it == registry().connections.end() ? nullptr : it->second;
}

NetConnection *NetConnection::findByProtocol(BaseProtocol *protocol) {
    // Without this test, null would match a connection that has no protocol attached.
    if (!protocol)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    NetConnection *found = nullptr;
    // Both sides are compared as BaseProtocol pointers. The scan does not stop at a match, so of
    // several the one with the highest id is returned.
    for (auto &[id, connection] : registry().connections)
        if (static_cast<BaseProtocol *>(connection->protocol()) == protocol)
            found = connection;
    return found;
}

// emplace keeps an existing entry and reports false, which is how connect refuses a connection
// that is still registered.
bool NetConnection::registerConnection(NetConnection *connection) {
    std::lock_guard lock(registry().mutex);
    return registry().connections.emplace(connection->id(), connection).second;
}

bool NetConnection::unregisterConnection(NetConnection *connection) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().connections.find(connection->id());
    // The pointer is compared as well as the id, so a connection can remove only its own entry.
    if (it == registry().connections.end() || it->second != connection)
        return false;
    registry().connections.erase(it);
    return true;
}

bool NetConnection::isRegistered(const NetConnection *connection) {
    // By address only: the object may be gone already.
    std::lock_guard lock(registry().mutex);
    for (auto &[id, c] : registry().connections)
        if (c == connection)
            return true;
    return false;
}

void NetConnection::closeAll() {
    std::map<uint32_t, NetConnection *> connections;
    {
        std::lock_guard lock(registry().mutex);
        // Swapping the map out releases the registry mutex before callbacks run, so they can call
        // getConnection or connect without deadlock. From here on, lookups no longer find these
        // connections.
        connections.swap(registry().connections);
    }
    for (auto &[id, connection] : connections) {
        if (!connection->isConnected())
            continue;
        // close needs the protocol still attached in order to queue it for deletion, so detaching
        // comes second. The client is told last, after the streams have had their own events.
        connection->close(true);
        connection->attachProtocol(nullptr);
        Variant event;
        event["closed"] = false;
        connection->notify(event);
    }
}

}  // namespace app_rtmpclient
