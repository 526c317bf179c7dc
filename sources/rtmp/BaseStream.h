// A media stream of a protocol: a type tag (see ProtocolTypes.h), a name, and membership of one
// application's streams manager. Delete streams through BaseStream::Delete, which unlinks and
// unregisters them while they are still whole, so the application sees the real object.
#pragma once

#include <cstdint>
#include <string>

class BaseProtocol;
class StreamCapabilities;
class StreamsManager;

class BaseStream {
public:
    BaseStream(BaseProtocol *protocol, uint64_t type, const std::string &name);
    virtual ~BaseStream();
    BaseStream(const BaseStream &) = delete;
    BaseStream &operator=(const BaseStream &) = delete;

    static void Delete(BaseStream *stream);

    uint32_t GetUniqueId() const { return _uniqueId; }
    uint64_t GetType() const { return _type; }
    const std::string &GetName() const { return _name; }
    void SetName(const std::string &name) { _name = name; }
    BaseProtocol *GetProtocol() const { return _pProtocol; }
    // The RTMP message stream id the stream lives on (0 when it has none).
    uint32_t GetRTMPStreamId() const { return _rtmpStreamId; }

    // Joins the manager (once); false when it already has one or the manager refuses.
    bool SetStreamsManager(StreamsManager *streamsManager);
    StreamsManager *GetStreamsManager() const { return _pStreamsManager; }
    void ForgetStreamsManager() { _pStreamsManager = nullptr; }

    virtual StreamCapabilities *GetCapabilities() { return nullptr; }
    // Unlinks and leaves the manager; safe to call more than once.
    virtual void ReleaseLinks();

protected:
    uint32_t _rtmpStreamId = 0;

private:
    BaseProtocol *_pProtocol;
    uint64_t _type;
    std::string _name;
    uint32_t _uniqueId;
    StreamsManager *_pStreamsManager = nullptr;
};
