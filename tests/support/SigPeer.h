#pragma once
// Another user of a room on the signalling server: a plain blocking line client the test drives
// (the app's own connection is one per process), so a room holds other people too.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class SigPeer {
public:
    SigPeer() = default;
    ~SigPeer();
    SigPeer(const SigPeer &) = delete;
    SigPeer &operator=(const SigPeer &) = delete;

    // Connects, logs in as `uid` (named "peer<uid>") and joins `room`; false when any step fails.
    bool enter(int port, const QString &livesig, const QString &uid, const QString &room, const QString &password = QString());
    // Sends one command ("cmd=NAME&...", without tag and line feed) and answers the JSON line
    // carrying its ack (broadcasts skipped); empty on failure.
    QByteArray command(const QByteArray &line);
    // Reads until the server pushes a line of that "type" ("cmd":"server"); that line, or empty
    // when the connection ends or 10 s pass without a line.
    QByteArray waitForPush(const QString &type);
    // Reads until another user's command of that name is relayed ("flag":"broadcast"); that line,
    // or empty as above.
    QByteArray waitForBroadcast(const QString &cmd);

private:
    QByteArray waitForLine(const std::function<bool(const QJsonObject &)> &wanted);
    QByteArray readLine();
    int fd_ = -1;
    int tag_ = 0;
    QByteArray buffer_;
};
