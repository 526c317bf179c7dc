#pragma once
// The one TCP connection of a room visit to its signalling server. Commands go out as text lines
// tagged "&tag=N" from one process-wide counter; every command is kept until the server answers
// with its tag, and one left unanswered for 5 s comes back as an error 599 message (except
// "heartbeat" and "media"). The server's newline-separated JSON objects are decoded on the socket
// queue and reach the main thread as one "notif_socket" per read batch ({"msgs": count}; the
// messages themselves: SVSocketMessage::messagesIn).
//
// Reports on the main thread: "notif_socketConnected" when the connection opens;
// "socketEndEncountered" (the server closed), "socketErrorOccurred" (refused, unresolvable host,
// bad port, a line over 1 MiB) and "socketTimeoutOccurred" (no event within 5 s of opening, or a
// command sent with no connection), each 0.2 s after the event and followed by the close.
//
// Threads: every write, read, decode and change of the command list runs on the process-wide
// socket queue; a watcher thread per connection resolves the host, connects and waits for input;
// the object itself lives on the main thread. Closing never waits on the peer or on a resolver.

#include "SocketDecodeContext.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringList>

#include <memory>

class SVSocketMessage;
namespace fnd {
class SerialQueue;
class Timer;
class Value;
}

class SocketOperation : public QObject {
    Q_OBJECT
public:
    explicit SocketOperation(QObject *parent = nullptr);
    ~SocketOperation() override;

    // A line longer than this without a line feed ends the connection with an error.
    static constexpr qsizetype kMaxLine = 1 << 20;
    // The most one read pass takes from the socket before the queue's other work (the writes)
    // runs; one "notif_socket" batch never holds more than this much text.
    static constexpr qsizetype kMaxReadPass = 64 * 1024;

    void initSocket(const QString &host, int port);
    // {"url": host, "port": number}; keeps an open (or opening) connection.
    void initSocketStreams(const fnd::Value &address);
    // Queues the command (without tag and line feed) on the socket queue; any thread.
    void sendMessages(const QString &text);
    // Stops the sweep and the time-out, lets a blocked writer give up, and drops the connection.
    // Main thread; returns without waiting for the peer.
    void closeSocketStreams();
    bool hasStreams() const;

    // The decoding snapshot (signed-in uid, face addresses); taken again at every connect.
    void setDecodeContext(const SocketDecodeContext &context);

    static fnd::SerialQueue &socketQueue();
    // The tag the next command gets.
    static int peekNextTag();
    // The tags of the commands still waiting for an answer, oldest first (waits for the queue).
    QStringList outstandingTags() const;

    // Texts of commands as the send log shows them: "livesig" and "password" values hidden.
    static QString redactedCommand(const QString &line);
    static QString convertIntToString(int value) { return QString::number(value); }

protected:
    // One decoded object, on the socket queue. The base only logs and gives nothing.
    virtual std::shared_ptr<SVSocketMessage> messageReceived(const fnd::Value &dict);
    // Removes the first outstanding command with this tag; socket queue.
    void acknowledge(const QString &tag);
    SocketDecodeContext decodeContext() const;

private:
    struct Shared;
    struct Conn;
    friend struct Conn;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Conn> conn_;
    std::unique_ptr<fnd::Timer> sweep_;

    void sendACMessages(const QString &text);   // socket queue
    void sweepOnQueue();                       // socket queue
    void startSweep();
    void report(const std::shared_ptr<Conn> &conn, int event);
    void streamOpenCompleted();
    void soceketEndEncountered();
    void socketErrorOccurred();
    void socketTimeoutOccurred();
    void dealLater(const QString &name);
    void closeTimer();
    void startConnectionTimeoutTimer();
    void stopConnectionTimeoutTimer();
    static void watch(std::shared_ptr<Shared> shared, std::shared_ptr<Conn> conn, QString host, int port);
    static int parseReceivedMessage(const std::shared_ptr<Shared> &shared, Conn &conn);
    static std::shared_ptr<SVSocketMessage> decodeLine(SocketOperation &op, QByteArrayView line);
};
