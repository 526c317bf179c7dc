/*
 * Holds the consumer's side of a link to a single source. A new source replaces the old one, and
 * the attach and detach signals fire after the pointer has changed.
 */
#include "BaseOutStream.h"

#include "BaseInStream.h"

BaseOutStream::BaseOutStream(BaseProtocol *protocol, uint64_t type, const std::string &name)
    : BaseStream(protocol, type, name) {}

BaseOutStream::~BaseOutStream() { BaseOutStream::ReleaseLinks(); }

bool BaseOutStream::Link(BaseInStream *inStream, bool reverseLink) {
    if (!inStream)
        return false;
    // Already linked here: only the source's side may need completing, and no second attach signal
    // is raised.
    if (_pInStream == inStream)
        return !reverseLink || inStream->Link(this, false);
    if (_pInStream)
        UnLink(true);
    _pInStream = inStream;
    if (reverseLink && !inStream->Link(this, false)) {
        _pInStream = nullptr;
        return false;
    }
    SignalAttachedToInStream();
    return true;
}

bool BaseOutStream::UnLink(bool reverseLink) {
    if (!_pInStream)
        return false;
    BaseInStream *in = _pInStream;
    // Cleared first, so a nested UnLink returns false.
    _pInStream = nullptr;
    if (reverseLink)
        in->UnLink(this, false);
    SignalDetachedFromInStream();
    return true;
}

void BaseOutStream::ReleaseLinks() {
    UnLink(true);
    BaseStream::ReleaseLinks();
}
