/*
 * Keeps the list of out streams fed by one source and fans each media message out to them. A link
 * has two sides: Link and UnLink change this side first, then ask the out stream to change its own
 * with reverseLink off, which stops the two from calling each other forever.
 */
#include "BaseInStream.h"

#include "BaseClientApplication.h"
#include "BaseOutStream.h"
#include "Logger.h"
#include "ProtocolTypes.h"
#include "StreamsManager.h"

#include <algorithm>

BaseInStream::BaseInStream(BaseProtocol *protocol, uint64_t type, const std::string &name)
    : BaseStream(protocol, type, name) {}

BaseInStream::~BaseInStream() { BaseInStream::ReleaseLinks(); }

bool BaseInStream::Link(BaseOutStream *outStream, bool reverseLink) {
    if (!outStream)
        return false;
    // Linking twice adds no second entry and no second signal, but the reverse step below still
    // runs and completes a one-sided link.
    if (std::find(_outStreams.begin(), _outStreams.end(), outStream) == _outStreams.end()) {
        _outStreams.push_back(outStream);
        if (StreamsManager *m = GetStreamsManager(); m && m->GetApplication())
            m->GetApplication()->SignalLinkingStreams(this, outStream);
    }
    if (reverseLink && outStream->GetInStream() != this)
        return outStream->Link(this, false);
    return true;
}

bool BaseInStream::UnLink(BaseOutStream *outStream, bool reverseLink) {
    auto it = std::find(_outStreams.begin(), _outStreams.end(), outStream);
    if (it == _outStreams.end())
        return false;
    // Erased before the signal and the reverse call, so a nested UnLink for the same stream finds
    // nothing and returns false.
    _outStreams.erase(it);
    if (StreamsManager *m = GetStreamsManager(); m && m->GetApplication())
        m->GetApplication()->SignalUnLinkingStreams(this, outStream);
    if (reverseLink && outStream->GetInStream() == this)
        outStream->UnLink(false);
    return true;
}

bool BaseInStream::FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                            uint32_t totalLength, double pts, double dts, bool isAudio) {
    // An out stream may unlink itself while being fed: walk a copy.
    auto outs = _outStreams;
    // The search in the live list skips streams unlinked earlier in this loop, whose pointers may
    // no longer be valid. One stream's failure is only logged and does not stop the others.
    for (BaseOutStream *out : outs)
        if (std::find(_outStreams.begin(), _outStreams.end(), out) != _outStreams.end() &&
            !out->FeedData(pData, dataLength, processedLength, totalLength, pts, dts, isAudio))
            WARN("Unable to feed out stream %s(%s)", out->GetName().c_str(), TagToString(out->GetType()).c_str());
    return true;
}

void BaseInStream::ReleaseLinks() {
    // Each UnLink removes the last entry, so the loop ends.
    while (!_outStreams.empty())
        UnLink(_outStreams.back(), true);
    BaseStream::ReleaseLinks();
}
