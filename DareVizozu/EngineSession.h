#pragma once
// Where the engine puts its files: getURL(type, file) answers a full path in the session's
// folder of that type, creating the folder. Type 3 is the recording folder (caches area), 4 the
// product folder "mixers" (documents area). The app's Session stands behind this in the app;
// the default places the folders under the home's Caches and Documents. The answer is empty when
// the folder cannot be made (a file stands in its place): callers then fail to open it.

#include <string>

class EngineSession {
public:
    virtual ~EngineSession() = default;
    virtual std::string getURL(int type, const std::string &file) const;
};
