#include "HostSession.h"

#include "Session.h"

// The shared session is taken here, on the host's thread: the engine asks for paths on its
// control queue too, where the session must not be created.
HostSession::HostSession(Session *session) : session_(session ? session : Session::sharedSession()) {}

Session *HostSession::session() const { return session_; }

std::string HostSession::getURL(int type, const std::string &file) const {
    return session_->getPath(type, QString::fromStdString(file)).toStdString();
}
