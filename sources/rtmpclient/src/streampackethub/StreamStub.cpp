/*
 * A push passes straight to the hub under the stub's lock, while a pull consumer's packets wait in
 * its queue until pull or pullAt feeds them to the hub's converter. One input can yield several
 * outputs, so the extras go to a ready list that later pulls hand out before new input is fed. The
 * stub's lock guards the binding and the ready list and is held during conversions; the queue has
 * its own lock.
 */
#include "StreamStub.h"

#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"

#include "Logger.h"

#include <memory>

namespace app_rtmpclient {

StreamStub::StreamStub() { INFO("%s %p\n", "StreamStub", static_cast<void *>(this)); }

StreamStub::~StreamStub() {
    INFO("%s %p\n", "~StreamStub", static_cast<void *>(this));
    markDying();
    // Detaching comes before clearing, so the packets are freed after the stub has asked the hub
    // to forget it.
    setHub(nullptr);
    clearPackets();
}

void StreamStub::getParam(StreamParam &) {}

bool StreamStub::deliver(StreamAVPacket *) { return true; }

bool StreamStub::push(StreamAVPacket *packet) {
    std::lock_guard lock(_hubLock);
    if (!_pHub || !_isIn)
        return false;
    bool more = true;
    return _pHub->dispatch(_stubKey, packet, more, this);
}

bool StreamStub::enqueue(StreamAVPacket *packet) {
    if (!_isPull || !packet)
        return false;
    // The queue owns this copy and the caller keeps its packet. The stub's lock is not taken, so a
    // producer does not wait for a consumer that is converting.
    auto *copy = new StreamAVPacket(packet->type());
    copy->copyFrom(*packet);
    copy->setDuration(packet->duration());
    std::list<StreamAVPacket *> dropped;
    _streamPacketQueue.push(copy, &dropped);
    if (!dropped.empty())
        WARN("stub %p dropped %zu packets older than %.0f ms or beyond %zu packets or %zu bytes\n",
             static_cast<void *>(this), dropped.size(), _streamPacketQueue.window(), kQueueMaxPackets,
             kQueueMaxBytes);
    for (StreamAVPacket *p : dropped)
        delete p;
    return true;
}

bool StreamStub::takeReady(StreamAVPacket *out) {
    if (_streamPacketBuffer.empty())
        return false;
    std::unique_ptr<StreamAVPacket> first(_streamPacketBuffer.front());
    _streamPacketBuffer.pop_front();
    out->copyFrom(*first);
    out->setDuration(first->duration());
    return true;
}

bool StreamStub::convertInto(StreamAVPacket *in, StreamAVPacket *out) {
    bool more = true;
    const bool result = _pHub->convert(_stubKey, in, out, more, this);
    // A header output asks for the same input again; other leftovers come without input.
    bool again = result && out->isHeader();
    // Runs until convert clears `more`. If the first output is a header, it stays in `out`, the
    // same input goes in again, and the picture it gives lands on the ready list.
    while (more) {
        auto next = std::make_unique<StreamAVPacket>(0);
        const bool ok = _pHub->convert(_stubKey, again ? in : nullptr, next.get(), more, this);
        again = ok && next->isHeader();
        if (ok)
            _streamPacketBuffer.push_back(next.release());
    }
    // When the first call gave nothing but a later one did, the oldest ready output is handed out
    // instead.
    return result || takeReady(out);
}

bool StreamStub::pull(StreamAVPacket *out) {
    if (!out)
        return false;
    std::lock_guard lock(_hubLock);
    if (!_pHub || _isIn || !_isPull)
        return false;
    bool more = true;
    // A call without input first collects an output the converter still holds, before anything is
    // taken from the queue.
    if (_pHub->convert(_stubKey, nullptr, out, more, this))
        return true;
    if (takeReady(out))
        return true;
    // Queued packets that give nothing (undecodable, or held by the decoder) do not make the
    // pull fail while others wait behind them: a backlog would never shrink.
    while (std::unique_ptr<StreamAVPacket> packet{_streamPacketQueue.pop()}) {
        if (convertInto(packet.get(), out))
            return true;
    }
    return false;
}

bool StreamStub::pullAt(StreamAVPacket *out, double ms) {
    if (!out || !_isPull)
        return false;
    std::lock_guard lock(_hubLock);
    if (!_pHub || _isIn)
        return false;
    bool more = true;
    if (_pHub->convert(_stubKey, nullptr, out, more, this))
        return true;
    // Late ready pictures are skipped.
    while (!_streamPacketBuffer.empty()) {
        // With ms at 100, a ready picture at pts 90 is deleted and one at 100 is returned.
        if (_streamPacketBuffer.front()->pts() >= ms)
            return takeReady(out);
        delete _streamPacketBuffer.front();
        _streamPacketBuffer.pop_front();
    }
    // With ms at 100 and queued dts of 40, 80 and 120, this takes 40 and 80: 40 is only decoded,
    // 80 supplies the result and 120 stays queued.
    std::list<StreamAVPacket *> due = _streamPacketQueue.popUntil(ms);
    if (due.empty())
        return false;
    std::unique_ptr<StreamAVPacket> last(due.back());
    due.pop_back();
    // Every due packet goes through the decoder, so no reference picture is skipped; only the
    // last one's outputs are kept.
    for (StreamAVPacket *p : due) {
        std::unique_ptr<StreamAVPacket> packet(p);
        bool again = true;
        // `out` serves as scratch space here, each output overwriting the one before.
        bool ok = _pHub->convert(_stubKey, packet.get(), out, again, this);
        bool refeed = ok && out->isHeader();
        while (again) {
            ok = _pHub->convert(_stubKey, refeed ? packet.get() : nullptr, out, again, this);
            refeed = ok && out->isHeader();
        }
    }
    // Clears what the earlier packets left, so it cannot pass for the last one's output.
    out->reset();
    return convertInto(last.get(), out);
}

bool StreamStub::nextPullMs(double &ms) const {
    std::lock_guard lock(_hubLock);
    if (!_streamPacketBuffer.empty()) {
        ms = 0;
        return true;
    }
    return _streamPacketQueue.frontDts(ms);
}

void StreamStub::setHub(StreamPacketHub *hub, bool) {
    StreamPacketHub *old;
    int32_t key;
    bool in;
    {
        std::lock_guard lock(_hubLock);
        if (_pHub == hub)
            return;
        old = _pHub;
        key = _stubKey;
        in = _isIn;
    }
    if (old) {
        INFO("%s %p\n", "setHub", static_cast<void *>(this));
        old->forget(this);
    }
    if (hub)
        in ? hub->attachInStub(key, this) : hub->attachOutStub(key, this);
}

StreamPacketHub *StreamStub::hub() const {
    std::lock_guard lock(_hubLock);
    return _pHub;
}

// Narrows to the signed byte the hub's maps use, so 200 becomes -56. This changes only the stub's
// own record and does not move an existing registration.
void StreamStub::setKey(int32_t key) {
    std::lock_guard lock(_hubLock);
    _stubKey = int32_t(int8_t(key));
}

int32_t StreamStub::key() const {
    std::lock_guard lock(_hubLock);
    return _stubKey;
}

bool StreamStub::isIn() const {
    std::lock_guard lock(_hubLock);
    return _isIn;
}

void StreamStub::setIn() {
    std::lock_guard lock(_hubLock);
    _isIn = true;
}

void StreamStub::setOut() {
    std::lock_guard lock(_hubLock);
    _isIn = false;
}

void StreamStub::clearPackets() {
    std::lock_guard lock(_hubLock);
    for (StreamAVPacket *p : _streamPacketQueue.popAll())
        delete p;
    for (StreamAVPacket *p : _streamPacketBuffer)
        delete p;
    _streamPacketBuffer.clear();
}

void StreamStub::applyBinding(StreamPacketHub *hub, int32_t key, bool isIn, uint64_t seq) {
    std::lock_guard lock(_hubLock);
    // The hub calls this outside its mutex, so bindings can arrive out of order: once detach 7 is
    // applied, a late attach 6 is ignored. Sequence numbers must start above 0.
    if (seq <= _bindSeq)
        return;
    _bindSeq = seq;
    if (!hub) {
        // Key and side are left as they were, so a later setHub attaches the stub in the same
        // place.
        _pHub = nullptr;
        return;
    }
    _pHub = hub;
    _stubKey = int32_t(int8_t(key));
    _isIn = isIn;
}

}  // namespace app_rtmpclient
