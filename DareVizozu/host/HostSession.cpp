#include "HostSession.h"

#include "Session.h"

HostSession::HostSession(Session *session) : session_(session) {}

Session *HostSession::session() const { return session_ ? session_ : Session::sharedSession(); }

std::string HostSession::getURL(int type, const std::string &file) const {
    return session()->getPath(type, QString::fromStdString(file)).toStdString();
}
