/*
 * Indexes streams by unique id and tells the application about each one added or removed. The map
 * holds plain pointers that are not deleted here, so a stream must be unregistered before it is
 * destroyed.
 */
#include "StreamsManager.h"

#include "BaseClientApplication.h"
#include "BaseStream.h"
#include "ProtocolTypes.h"

StreamsManager::StreamsManager(BaseClientApplication *application) : _pApplication(application) {}

StreamsManager::~StreamsManager() { Detach(); }

bool StreamsManager::RegisterStream(BaseStream *stream) {
    // A second stream with an id already in use is refused, without a signal.
    if (!stream || _streams.count(stream->GetUniqueId()))
        return false;
    _streams[stream->GetUniqueId()] = stream;
    if (_pApplication)
        _pApplication->SignalStreamRegistered(stream);
    return true;
}

void StreamsManager::UnRegisterStream(BaseStream *stream) {
    // Only a stream actually erased is signalled, so unregistering twice reports once.
    if (!stream || !_streams.erase(stream->GetUniqueId()))
        return;
    if (_pApplication)
        _pApplication->SignalStreamUnRegistered(stream);
}

BaseStream *StreamsManager::FindByUniqueId(uint32_t uniqueId) {
    auto it = _streams.find(uniqueId);
    return it == _streams.end() ? nullptr : it->second;
}

std::vector<BaseStream *> StreamsManager::FindByType(uint64_t type, bool partial) {
    std::vector<BaseStream *> out;
    for (auto &[id, s] : _streams)
        if (partial ? TagKindOf(s->GetType(), type) : s->GetType() == type)
            out.push_back(s);
    return out;
}

std::vector<BaseStream *> StreamsManager::FindByName(const std::string &name) {
    std::vector<BaseStream *> out;
    for (auto &[id, s] : _streams)
        if (s->GetName() == name)
            out.push_back(s);
    return out;
}

void StreamsManager::Detach() {
    // Works on a copy with the member already emptied, so a stream that calls back while
    // forgetting cannot disturb the loop.
    auto streams = _streams;
    _streams.clear();
    for (auto &[id, s] : streams)
        s->ForgetStreamsManager();
    _pApplication = nullptr;
}
