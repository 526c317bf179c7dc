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
    // `key` is the signalling server's ticket key: the peer holds a live ticket made with it for
    // `uid`, as the API server hands one to a signed-in account.
    bool enter(int port, const QString &key, const QString &uid, const QString &room, const QString &password = QString());
    // Connects and says nothing yet; false when it cannot.
    bool open(int port);
    // The first step alone: connects and logs in as `uid` with `ticket`; the login's answer
    // (empty when the connection failed).
    QByteArray connectAndLogin(int port, const QString &ticket, const QString &uid);
    // Sends one command ("cmd=NAME&...", without tag and line feed) and answers the JSON line
    // carrying its ack (broadcasts skipped); empty on failure.
    // `sign`, when given, makes the line that goes from the line with its tag.
    QByteArray command(const QByteArray &line, const std::function<QByteArray(const QByteArray &)> &sign = {});
    // Queues for the mic in `room` with `song` (its fields: "bzid=7&name=a&bztime=60000", and
    // "&media=audio" to say the media with the ask) and waits until the server gives it: the
    // "openmic" push that opens the count-down, naming the turn's "mid" and its song ("banzou").
    // Empty when the server refused the ask or gave the mic to no turn of this one.
    QJsonObject takeMic(const QString &room, const QByteArray &song);
    // One of the API server's own commands ("cmd=getusers&room=1001", without tag and line feed),
    // proven with the link `key` as the API server proves them (LinkProof): a challenge first,
    // then the line with its proof. The JSON line carrying its ack; empty on failure.
    QByteArray apiCommand(const QString &key, const QByteArray &line);
    // The challenge alone: the proven line ("...&proof=Q\n") to send later; empty on failure.
    QByteArray apiLine(const QString &key, const QByteArray &line);
    // Reads until the server pushes a line of that "type" ("cmd":"server"); that line, or empty
    // when the connection ends or the suite's wait for a line (10 s, scaled) passes without one.
    QByteArray waitForPush(const QString &type);
    // Reads until another user's command of that name is relayed ("flag":"broadcast"); that line,
    // or empty as above.
    QByteArray waitForBroadcast(const QString &cmd);

    // Raw bytes out (false when not all went), and the next line in (empty when the connection
    // ends or the wait for a line passes without one): for tests that pipeline or misbehave.
    bool send(const QByteArray &bytes);
    // Sends `chunk` again and again without waiting, until the system takes no more or `most`
    // bytes went (a flood while the server reads nothing); how many went.
    qint64 sendWhileTaken(const QByteArray &chunk, qint64 most);
    QByteArray readLine();
    // Reads to the connection's end: the last line the server sent before it closed the
    // connection (empty when it said nothing more, or the connection did not end within the wait).
    QByteArray lastLineBeforeEnd();
    // The socket's receive buffer for the next connection (the system's default when 0).
    void limitReceiveBuffer(int bytes) { receiveBuffer_ = bytes; }

private:
    // Asks the server for a nonce to prove the next line with; empty when it gives none.
    QByteArray challenge();
    QByteArray waitForLine(const std::function<bool(const QJsonObject &)> &wanted);
    int fd_ = -1;
    int tag_ = 0;
    int receiveBuffer_ = 0;
    QByteArray buffer_;
};
