/*
 * Joins a producer stub and a consumer stub under the same key and moves packets between them,
 * through a converter where the formats differ. Attaching and detaching change the maps under
 * _mutex and note the follow-up in a Work, which finish carries out after the lock is dropped.
 * Each change raises the key's generation, by which a converter built or a packet converted for an
 * earlier pair is recognised. dispatch pushes packets to the consumer, while convert serves a
 * caller that pulls; pins and references keep stubs and converters alive outside the lock.
 */
#include "StreamPacketHub.h"

#include "AVConvert.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "StreamStub.h"

#include "Logger.h"

#include <atomic>

namespace app_rtmpclient {

namespace {
// One order for every binding change of every hub: a stub applies only changes newer than the
// last it applied, so concurrent attaches leave it where the hub's maps say it is.
std::atomic<uint64_t> g_bindingSeq{0};

// Looks a key up without adding it, where operator[] would leave a null entry behind.
template <class Map>
typename Map::mapped_type find(const Map &map, typename Map::key_type key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}
}  // namespace

StreamPacketHub::StreamPacketHub(ConverterFactory factory) : _factory(std::move(factory)) {
    if (!_factory)
        _factory = [](const StreamParam &in, const StreamParam &out) {
            // alloc returns the converter with one reference, which passes to the hub. A factory
            // given from outside has to do the same, because the hub releases what it gets.
            AVConvert *convert = AVConvert::alloc();
            convert->setParams(in, out);
            return convert;
        };
}

StreamPacketHub::~StreamPacketHub() {
    std::vector<StreamStub *> stubs;
    {
        std::lock_guard lock(_mutex);
        for (auto &[key, stub] : _inStubs)
            stubs.push_back(stub);
        for (auto &[key, stub] : _outStubs)
            stubs.push_back(stub);
    }
    for (StreamStub *stub : stubs)
        forget(stub);
    for (auto &[key, convert] : _converters)
        convert->release();
}

StreamPacketHub *StreamPacketHub::getInstance() {
    static StreamPacketHub *hub = new StreamPacketHub;   // thread-safe first use; never destroyed
    return hub;
}

bool StreamPacketHub::attachInStub(int key, StreamStub *stub) { return attach(key, stub, true); }
bool StreamPacketHub::attachOutStub(int key, StreamStub *stub) { return attach(key, stub, false); }

// The caller holds _mutex, so nothing is released or told to a stub here; both are noted in work
// for finish. The converter goes with either side, since it was built for the pair.
void StreamPacketHub::removeLocked(int8_t key, bool isIn, Work &work) {
    auto &side = isIn ? _inStubs : _outStubs;
    auto it = side.find(key);
    if (it == side.end())
        return;
    StreamStub *stub = it->second;
    side.erase(it);
    ++_generation[key];
    if (auto conv = _converters.find(pairKey(key)); conv != _converters.end()) {
        work.released.push_back(conv->second);
        _converters.erase(conv);
    }
    // A stub already being deleted refuses the pin and gets no notice. The number is drawn under
    // the lock, so for one hub the numbers follow the order of the map changes.
    if (stub->pin())
        work.bindings.push_back({stub, key, isIn, false, ++g_bindingSeq});
}

bool StreamPacketHub::attach(int rawKey, StreamStub *stub, bool isIn) {
    INFO("stubKey %d, stub %p\n", rawKey, static_cast<void *>(stub));
    if (!stub)
        return false;
    // Keys are kept in 8 bits: -128 to 127 stay as they are, and 300 becomes 44.
    const int8_t key = int8_t(rawKey);
    Work work;
    {
        std::lock_guard lock(_mutex);
        // The stub leaves any other place it holds in this hub.
        for (auto *side : {&_inStubs, &_outStubs})
            for (auto it = side->begin(); it != side->end();) {
                const int8_t k = it->first;
                // The iterator moves on first, because removeLocked erases the entry it stood on.
                ++it;
                // Only the place now being asked for is spared. A stub on the in side of key 3
                // that attaches to the out side of key 3 loses the in side.
                if (find(*side, k) == stub && (k != key || (side == &_inStubs) != isIn))
                    removeLocked(k, side == &_inStubs, work);
            }
        auto &mine = isIn ? _inStubs : _outStubs;
        if (StreamStub *old = find(mine, key); old && old != stub) {
            INFO("%s %p, remove stub %p\n", isIn ? "attachInStub" : "attachOutStub", static_cast<void *>(this),
                 static_cast<void *>(old));
            removeLocked(key, isIn, work);
        }
        mine[key] = stub;
        // This happens even when the same stub attaches again: its converter is dropped and a new
        // one is built from freshly asked formats.
        ++_generation[key];
        if (auto conv = _converters.find(pairKey(key)); conv != _converters.end()) {
            work.released.push_back(conv->second);
            _converters.erase(conv);
        }
        INFO(isIn ? "%s %p, instubs[%d]=%p\n" : "%s %p, outstub[%d]=%p\n", isIn ? "attachInStub" : "attachOutStub",
             static_cast<void *>(this), int(key), static_cast<void *>(stub));
        if (stub->pin())
            work.bindings.push_back({stub, key, isIn, true, ++g_bindingSeq});
        StreamStub *producer = find(_inStubs, key), *consumer = find(_outStubs, key);
        // A converter is built only when both ends can be held. If the consumer refuses, the
        // producer's pin is given back at once, as finish unpins only pairs noted in work.
        if (producer && consumer && producer->pin()) {
            if (consumer->pin()) {
                work.producer = producer;
                work.consumer = consumer;
                work.key = key;
                work.generation = _generation[key];
            } else {
                producer->unpin();
            }
        }
    }
    finish(work);
    return true;
}

// Call it without _mutex held: it takes the lock itself to store the converter, and the stubs are
// called with the lock free.
void StreamPacketHub::finish(Work &work) {
    for (AVConvert *convert : work.released)
        convert->release();
    for (const Binding &b : work.bindings) {
        b.stub->applyBinding(b.attach ? this : nullptr, b.key, b.isIn, b.seq);
        b.stub->unpin();
    }
    if (!work.producer)
        return;
    // The formats are asked and the converter opened outside the mutex; packets pushed meanwhile
    // find no converter and are dropped.
    StreamParam in, out;
    work.producer->getParam(in);
    work.consumer->getParam(out);
    work.producer->unpin();
    work.consumer->unpin();
    AVConvert *convert = _factory(in, out);
    if (!convert)
        return;
    {
        std::lock_guard lock(_mutex);
        // Stored only if the pair is still the one the formats came from. If this build began at
        // generation 5 and another attach has made it 6, the converter stays out of the map and is
        // released below.
        if (_generation[int8_t(work.key)] == work.generation) {
            AVConvert *&slot = _converters[pairKey(int8_t(work.key))];
            // The swap leaves in convert what the slot held before: null for a new entry,
            // otherwise the older converter, whose reference is then released.
            std::swap(slot, convert);
        }
    }
    if (convert)   // the pair changed while it was built, or an older one was replaced
        convert->release();
}

bool StreamPacketHub::unattachKey(int rawKey, bool isIn) {
    const int8_t key = int8_t(rawKey);
    Work work;
    {
        std::lock_guard lock(_mutex);
        if (!find(isIn ? _inStubs : _outStubs, key))
            return false;
        INFO("%s %p\n", isIn ? "unattachInStub" : "unattachOutStub", static_cast<void *>(this));
        removeLocked(key, isIn, work);
    }
    finish(work);
    return true;
}

bool StreamPacketHub::unattachInStub(int key, bool) { return unattachKey(key, true); }
bool StreamPacketHub::unattachOutStub(int key, bool) { return unattachKey(key, false); }

bool StreamPacketHub::unattachStub(StreamStub *stub, bool isIn, bool bothSides) {
    if (!stub)
        return false;
    Work work;
    bool found = false;
    {
        std::lock_guard lock(_mutex);
        for (bool in : {true, false}) {
            if (!bothSides && in != isIn)
                continue;
            auto &side = in ? _inStubs : _outStubs;
            for (auto it = side.begin(); it != side.end();) {
                const int8_t k = it->first;
                const bool match = it->second == stub;
                ++it;
                if (match) {
                    INFO("%s %p\n", in ? "unattachInStub" : "unattachOutStub", static_cast<void *>(this));
                    removeLocked(k, in, work);
                    found = true;
                }
            }
        }
    }
    finish(work);
    return found;
}

bool StreamPacketHub::unattachInStub(StreamStub *stub) { return unattachStub(stub, true, false); }
bool StreamPacketHub::unattachOutStub(StreamStub *stub) { return unattachStub(stub, false, false); }

bool StreamPacketHub::hasConverter(int key) const {
    std::lock_guard lock(_mutex);
    return _converters.count(pairKey(int8_t(key))) != 0;
}

bool StreamPacketHub::dispatch(int rawKey, StreamAVPacket *packet, bool &more, const StreamStub *from) {
    const int8_t key = int8_t(rawKey);
    StreamAVPacket *input = packet;
    // One round per output: a long PCM packet gives hundreds, so this loops rather than recursing.
    while (more) {
        enum { Queue, Drop, Pass, Convert } mode;
        StreamStub *consumer;
        AVConvert *convert = nullptr;
        uint64_t generation;
        {
            std::lock_guard lock(_mutex);
            consumer = find(_outStubs, key);
            // The pin is tested last, so none is held when this returns early. A given from must
            // still be the key's producer, which shuts out a stub that has been replaced.
            if ((from && find(_inStubs, key) != from) || !consumer || !consumer->pin()) {
                more = false;
                return false;
            }
            generation = _generation[key];
            convert = find(_converters, pairKey(key));
            // A pulling consumer comes first, with or without a converter, as its packets are
            // queued unconverted.
            if (consumer->isPull()) {
                mode = Queue;
            } else if (!convert) {
                mode = Drop;
                more = false;
            } else if (!convert->needConvert()) {
                mode = Pass;
                more = false;
            } else {
                mode = Convert;
                // Taken under the lock, so a detach during the conversion only drops the map's
                // reference and the converter lives until the release below.
                convert->retain();
            }
        }
        if (mode != Convert) {
            // Queued for the puller, or passed on as the same object when no conversion is needed.
            bool result = false;
            if (mode == Queue)
                result = input && consumer->enqueue(input);
            else if (mode == Pass)
                result = input && consumer->deliver(input);
            consumer->unpin();
            return result;
        }
        StreamAVPacket out(0);
        const bool ok = convert->convert(input, &out, more);
        convert->release();
        // Without an output the loop goes on only if the converter reports more.
        bool again = more;
        if (ok) {
            bool current;
            {
                std::lock_guard lock(_mutex);
                current = _generation[key] == generation;
            }
            // A consumer detached during the conversion no longer receives its output.
            again = current && consumer->deliver(&out);
        }
        consumer->unpin();
        if (!again)
            return false;
        // A header came out without using up the input, so the same packet is offered again. After
        // anything else the input is cleared, or the next round would feed it to the decoder a
        // second time.
        if (!(ok && out.isHeader()))
            input = nullptr;
    }
    return false;
}

bool StreamPacketHub::convert(int rawKey, StreamAVPacket *in, StreamAVPacket *out, bool &more, const StreamStub *to) {
    if (!more)
        return false;
    const int8_t key = int8_t(rawKey);
    AVConvert *convert;
    {
        std::lock_guard lock(_mutex);
        StreamStub *consumer = find(_outStubs, key);
        if (!consumer || (to && consumer != to)) {
            more = false;   // ends a caller's loop on `more`
            return false;
        }
        convert = find(_converters, pairKey(key));
        if (!convert) {
            more = false;
            return false;
        }
        if (!convert->needConvert()) {
            // An unconverted packet gives exactly one output, so the caller's loop ends here.
            more = false;
            if (!in || !out)
                return false;
            out->copyFrom(*in);
            out->setDuration(in->duration());
            return true;
        }
        // The conversion runs without the lock, so that other keys are not held up by it; this
        // reference keeps the converter alive meanwhile.
        convert->retain();
    }
    const bool ok = convert->convert(in, out, more);
    convert->release();
    return ok;
}

}  // namespace app_rtmpclient
