#pragma once
// The engine's file locations answered by the app's Session: getURL(type, file) is the path of
// that name in the session's folder of that type (3 the recording folder, 4 the product folder
// "mixers"), the folder created when missing. Without a session the shared one answers (the
// session lives for the process; getURL may be called from the engine's control queue).

#include "EngineSession.h"

class Session;

class HostSession : public EngineSession {
public:
    explicit HostSession(Session *session = nullptr);
    std::string getURL(int type, const std::string &file) const override;
    Session *session() const;

private:
    Session *session_;
};
