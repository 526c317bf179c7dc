// The switchboard of the live room's media: the producer attached under a one-byte key feeds the
// consumer attached under the same key through the converter the hub builds from their formats.
//
// Locking: the hub's mutex guards its three maps only. It is never held while a stub's lock is
// taken or a stub's own code runs (getParam, deliver, enqueue) or a converter works, so a stub's
// owner may attach and detach from inside any of its own locks. A producer's pushes are
// serialised by its own lock, which keeps its packets in order at the consumer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace app_rtmpclient {

class AVConvert;
class StreamAVPacket;
class StreamParam;
class StreamStub;

class StreamPacketHub {
public:
    // Makes the converter of a pair, with one reference; the default opens an AVConvert.
    using ConverterFactory = std::function<AVConvert *(const StreamParam &in, const StreamParam &out)>;

    // The app uses the one instance of getInstance(); a hub of its own serves tests and tools.
    explicit StreamPacketHub(ConverterFactory factory = {});
    ~StreamPacketHub();
    StreamPacketHub(const StreamPacketHub &) = delete;
    StreamPacketHub &operator=(const StreamPacketHub &) = delete;

    static StreamPacketHub *getInstance();

    // Registers the stub under the key, replacing (detaching) the one there; a stub attached
    // elsewhere in the hub leaves that place first. False for a null stub.
    bool attachInStub(int key, StreamStub *stub);
    bool attachOutStub(int key, StreamStub *stub);
    // False when nothing is registered there. `hubLocked` is ignored: the mutex is never lent out.
    bool unattachInStub(int key, bool hubLocked = false);
    bool unattachOutStub(int key, bool hubLocked = false);
    // Remove the stub itself wherever it is registered on that side.
    bool unattachInStub(StreamStub *stub);
    bool unattachOutStub(StreamStub *stub);

    // Delivers (or queues for a pull consumer) one pushed packet under the key, with the converter's
    // header first and every further output after it. `from`, when given, must be the producer
    // registered under the key.
    bool dispatch(int key, StreamAVPacket *packet, bool &more, const StreamStub *from = nullptr);
    // One conversion for a pull consumer (`to`, when given, must be the consumer under the key).
    bool convert(int key, StreamAVPacket *in, StreamAVPacket *out, bool &more, const StreamStub *to = nullptr);

    bool hasConverter(int key) const;

private:
    friend class StreamStub;
    struct Binding {
        StreamStub *stub;
        int key;
        bool isIn;
        bool attach;
        uint64_t seq;
    };
    struct Work {   // what an operation does after the mutex is released
        std::vector<Binding> bindings;
        std::vector<AVConvert *> released;
        StreamStub *producer = nullptr, *consumer = nullptr;   // pinned, for a new converter
        int key = 0;
        uint64_t generation = 0;
    };

    bool attach(int key, StreamStub *stub, bool isIn);
    bool unattachKey(int key, bool isIn);
    bool unattachStub(StreamStub *stub, bool isIn, bool bothSides);
    void forget(StreamStub *stub) { unattachStub(stub, true, true); }
    void removeLocked(int8_t key, bool isIn, Work &work);
    void finish(Work &work);
    static int pairKey(int8_t key) { return int(key) * 256 + int(key); }

    ConverterFactory _factory;
    mutable std::mutex _mutex;
    std::map<int8_t, StreamStub *> _inStubs, _outStubs;
    std::map<int, AVConvert *> _converters;
    std::map<int8_t, uint64_t> _generation;   // bumped whenever either end of a key changes
};

}  // namespace app_rtmpclient
