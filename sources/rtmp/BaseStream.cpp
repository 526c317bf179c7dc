/*
 * Gives each stream a process-wide id and ties it to at most one streams manager until its links
 * are released.
 */
#include "BaseStream.h"

#include "StreamsManager.h"

namespace {
uint32_t nextStreamId = 1;
}

BaseStream::BaseStream(BaseProtocol *protocol, uint64_t type, const std::string &name)
    : _pProtocol(protocol), _type(type), _name(name), _uniqueId(nextStreamId++) {}

BaseStream::~BaseStream() { BaseStream::ReleaseLinks(); }

void BaseStream::Delete(BaseStream *stream) {
    if (!stream)
        return;
    stream->ReleaseLinks();
    delete stream;
}

bool BaseStream::SetStreamsManager(StreamsManager *streamsManager) {
    if (!streamsManager || _pStreamsManager)
        return false;
    if (!streamsManager->RegisterStream(this))
        return false;
    _pStreamsManager = streamsManager;
    return true;
}

void BaseStream::ReleaseLinks() {
    if (StreamsManager *m = _pStreamsManager) {
        // Cleared before the call, so a ReleaseLinks re-entered from the manager finds nothing
        // left to undo.
        _pStreamsManager = nullptr;
        m->UnRegisterStream(this);
    }
}
