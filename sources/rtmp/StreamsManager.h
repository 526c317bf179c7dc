// The streams of one application, by unique id. Registering and unregistering tell the application.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BaseClientApplication;
class BaseStream;

class StreamsManager {
public:
    explicit StreamsManager(BaseClientApplication *application);
    ~StreamsManager();
    BaseClientApplication *GetApplication() const { return _pApplication; }
    bool RegisterStream(BaseStream *stream);
    void UnRegisterStream(BaseStream *stream);
    BaseStream *FindByUniqueId(uint32_t uniqueId);
    std::vector<BaseStream *> FindByType(uint64_t type, bool partial = true);
    std::vector<BaseStream *> FindByName(const std::string &name);
    const std::map<uint32_t, BaseStream *> &GetAllStreams() const { return _streams; }
    // The application is going away: streams still registered forget this manager.
    void Detach();

private:
    BaseClientApplication *_pApplication;
    std::map<uint32_t, BaseStream *> _streams;
};
