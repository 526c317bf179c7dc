// One client connection of the RTMP client. Operations that touch the network take a run-now
// flag: false (any thread) posts a request to the RTMP thread, true (the RTMP thread only) does
// the work. Results come back as events to the connection's callback on the RTMP thread.
//
// Locks: the registry has its own mutex, taken by every look-up and never held while a callback
// runs; each connection's stream maps and callback record sit behind a mutex of the connection's,
// held only for the map operation itself.
#pragma once

#include "Variant.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class BaseProtocol;
class OutboundRTMPProtocol;

namespace app_rtmpclient {

class NetStream;

class NetConnection {
public:
    class Client {
    public:
        using Function = void (*)(NetConnection *connection, Variant &event);
        Client();
        static void defaultCallbackFun(NetConnection *connection, Variant &event);
        Function function;
    };

    NetConnection();
    virtual ~NetConnection();
    NetConnection(const NetConnection &) = delete;
    NetConnection &operator=(const NetConnection &) = delete;

    // Posts the connect; false when connected already, registered already, or the URI is not an
    // rtmp address (the connection is then left unregistered and may connect again). The name
    // look-up happens later on a resolver thread, neither here nor on the RTMP thread.
    bool connect(const std::string &uri, const Client *client, Variant &parameters);
    bool invoke(const std::string &functionName, const Variant &parameters, bool runNow);
    void close(bool runNow);

    bool isConnected() const { return _protocol.load() != nullptr; }
    void attachProtocol(OutboundRTMPProtocol *protocol);
    OutboundRTMPProtocol *protocol() const { return _protocol.load(); }
    uint32_t id() const { return _id; }
    Client *client();
    // Calls the callback (when there is one) with the event; no lock held during the call.
    void notify(Variant &event);
    void setUserData(void *data) { _userData.store(data); }
    void *userData() const { return _userData.load(); }

    NetStream *getStream(uint32_t streamId);
    NetStream *getPendingStream(uint32_t requestId);
    NetStream *getAttachedStream(uint32_t localId);
    bool addPendingStream(NetStream *stream);
    bool addAttachedStream(NetStream *stream);
    bool streamCreated(uint32_t requestId, uint32_t streamId);
    // Out of the pending and created maps; an attach posted for the stream stays listed, as it
    // still runs after a close that came before it.
    bool removeStream(NetStream *stream);
    void removeAttachedStream(NetStream *stream);
    // A stream id this client closed and the server has not handed out again: the server's
    // statuses for it that cross the close (nginx-rtmp's "NetStream.Unpublish.Success") are
    // expected, not a fault.
    void streamClosed(uint32_t streamId);
    bool isClosedStream(uint32_t streamId) const;
    bool hasClosedStreams() const;

    // The registry.
    static NetConnection *getConnection(uint32_t id);
    static NetConnection *findByProtocol(BaseProtocol *protocol);
    static bool registerConnection(NetConnection *connection);
    static bool unregisterConnection(NetConnection *connection);
    static bool isRegistered(const NetConnection *connection);
    // After the RTMP thread has ended: closes every connection that has a protocol and tells it
    // {"closed": false}, on the calling thread, with the registry's mutex released.
    static void closeAll();

private:
    std::vector<NetStream *> takeStreams(std::map<uint32_t, NetStream *> &map);

    mutable std::mutex _lock; // the maps and the callback record
    std::map<uint32_t, NetStream *> _pendingStreams;
    std::map<uint32_t, NetStream *> _attachedStreams;
    std::map<uint32_t, NetStream *> _createdStreams;
    std::set<uint32_t> _closedStreamIds;
    Client *_client = nullptr;
    uint32_t _id;
    std::atomic<OutboundRTMPProtocol *> _protocol{nullptr};
    std::atomic<void *> _userData{nullptr};
};

}  // namespace app_rtmpclient
