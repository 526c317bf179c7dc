#pragma once
// A local room signalling server for runs and tests: one TCP line protocol on loopback. Clients
// send "cmd=NAME&key=value...&tag=N" lines (values percent-encoded); the server answers each with
// a JSON line that echoes the tag ("flag":"ack") and relays what the room must see to the other
// users ("flag":"broadcast"; never back to the connection that said it, so a person's other
// device in the room hears it as everybody else does); it pushes "openmic" (with the song) to the
// first queued for the mic, "changemic" to the room at every turn change (who went up with his
// song, media and stream addresses, who came down, the action), "closemic" to a singer someone
// else cut, "leave" to a kicked user, and any line a test asks for. A queue entry and its turn are
// the connection's that asked for them, not the account's: "openmic" goes to it alone, only it
// announces the turn's media, changes its song or gives it up, and the entry goes with it. The join answer carries the current turn's
// stream addresses, its song and how far it is (milliseconds: "escaped" since the song began,
// "t_escaped" since the singer's media). A change of song ("banzou") is relayed with the song
// and held on the queue entry and the turn. Rooms, users and passwords come from a fixture.
//
// What it checks: login and join carry a live ticket (LiveTicket) the API server made under the
// key both hold (livesig(); never handed out): a client is the uid his ticket names or an
// anonymous listener ("0"), error 500 otherwise; an anonymous listener says and does nothing
// (523). A ticket of an ended sign-in ("endticket") is refused and its connections dropped.
// Kicking, moving queue entries and taking away somebody else's queue entry or turn are
// the room managers' (its owner, its family's owner, its deputies "admins"; a deputy acts on
// neither those nor another deputy), changing a song is its queuer's, the media announcement
// the turn's singer's (506 otherwise); gifts are announced only by the API server. Wrong room
// passwords wait a growing delay after a few and stop at a cut-off, counted per connection and
// per uid (an anonymous listener's per ticket and on the one count of the room all anonymous
// listeners share; 534 meanwhile). A room holds "maxuser" people, one a uid, anonymous listeners
// in at most half its places, and always lets in its managers. The people list names an anonymous listener "游客"
// followed by at most 20 characters of the name he joined with. A whisper to nobody in the room
// is refused (508). What one connection may leave waiting is bounded both ways (and so are its
// socket's buffers): a client with a line over 64 KiB, with more than 256 KiB of its lines
// waiting to be handled (it sends faster than its share of the loop) or with more than 1 MiB of
// output unread is cut, and why is logged on standard error. A connection cut by any limit is
// told why in its last line before it closes: a "toast" push when it may connect again at once
// (silent too long, or making way while the server is full), else an "error" push with the code
// it stands for (513 the line, 541 sending too fast, 534 unread output...).
//
// What a connection costs it: 4 of its lines a turn of the loop at most, the others served
// between; a count for the API server ("roomcounts", "getusers") only looks through what arrived
// for leaves. One that has not logged in may say 8 lines (an HTTP request line ends it at once)
// and must log in within 10 s; one logged in but in no room is cut after 10 minutes of silence,
// unless a room's password refused its last join (the person is at the password prompt).
// The places (ConnectionPlaces): at most 4096 connections in all, fewer when the process may open
// fewer files, some kept for those not logged in (a newer one taking the oldest's place), half of
// the others at most for anonymous listeners, three quarters for newcomers (anonymous listeners
// and accounts that are no members), 4 a ticket and 8 an account (its newest login taking the
// place of its oldest; 534 past the others). A member is an account the rooms file names, one
// the API server says was made a day or more ago, or a deputy or family member of a room whose
// owner is such an account: fresh accounts, which anybody may make, do not lock members out.
// When the system refuses a connection for want of files, a connection that has not logged in
// makes way or accepting waits 100 ms.
// The API server's own commands are proven with the link key (setApiSig), never handed to the
// apps and never sent: each comes on a connection that first asked "challenge" with a nonce of
// its own, was answered with this server's nonce and its proof of the key over both, and ends in
// "&proof=" with the API server's proof over the line and this server's nonce, good once
// (LinkProof; 500 otherwise). With them the API server tells which sign-ins ended ("endticket": "sessions", answered with this run's "instance"),
// asks for a room's queue ("getmics") and for who is in it ("getusers"), makes and updates rooms ("putroom"), dissolves them
// ("dissolve": their users get "family_dissolve") and asks how full each is ("roomcounts"). It
// also tells who its users are ("putuser": the nickname and level it holds, over the fixture's,
// and "registered", when the account was made), a family room's "members" with the room,
// which songs its library has ("putsongs": a "reqmic" naming only the accompaniment id is relayed
// with the song's name, singer and length) and which gifts were bought in a room ("roomgift":
// every user of the room gets the "gift" push with sender, addressee, gift id, words and
// experience). "hello" answers which start of the server this is ("instance", another at every
// start), so the API server tells a restarted one again what it knew. A turn sung in a room of type "match" is scored (the part of its song sung, on
// this server's clock against the library's length of the song, and the gifts its singer got
// meanwhile: the rule is in the README); the turn change carries the score on who came down
// ("msg"). A turn that ends before its singer's media was never sung: it has no score and is
// not kept. Each finished turn has an id ("turn") and waits (WaitingTurns: bounded in bytes, in
// the turns file too: setTurnsFile), until the API server says it stored it ("storedturns");
// "taketurns" answers the oldest that wait, a bounded piece at a time.
//
// The received lines are recorded (the newest 16 MiB of them, each line counted with 320 bytes
// besides its text). Fault hooks: withhold the ack of a command, write every line in
// small pieces, send raw bytes (junk, half or huge lines), close a client mid-line, and stall (the
// server stops reading and writing).
//
// The server runs on a thread of its own; every member may be called from any thread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace sv::sig {

class SigServer {
public:
    struct Line {
        int client = 0;   // connection number, from 1 in accept order
        QString uid;      // the client's uid after login ("" before)
        QByteArray text;  // the line without its line feed
    };

    // `fixture` as in fixtures/rooms.json: {"rooms": [...], "users": {uid: {...}}}, and the ticket
    // key in "livesig" when a test names one.
    explicit SigServer(const QJsonObject &fixture = QJsonObject());
    ~SigServer();
    SigServer(const SigServer &) = delete;
    SigServer &operator=(const SigServer &) = delete;

    static QJsonObject loadFixture(const QString &path, QString *error = nullptr);
    // The fixture the tests and runs share (tools/sigserver/fixtures/rooms.json).
    static QString defaultFixturePath();

    bool start(int port = 0, const QString &host = QStringLiteral("127.0.0.1"));
    void stop();
    int port() const;
    // The key live tickets are made with: the fixture's "livesig" until set, else one drawn for
    // this server alone (the program sets the one it was given, and starts with none other).
    QString livesig() const;
    void setLivesig(const QString &key);
    // The link key the API server's own commands (rooms, queues, people, songs, gifts, turns) are
    // proven with (LinkProof), which the apps never hold; until set, the live signature.
    void setApiSig(const QString &sig);
    // Keeps the finished match turns not yet stored by the API server in `path` (JSON, and a
    // journal beside it: WaitingTurns; readable by this user alone), and takes back the ones a
    // former run left there. False, with why in
    // `error`, when the file is there but cannot be read.
    bool setTurnsFile(const QString &path, QString *error = nullptr);
    // Where mic turns publish and play: "rtmp://127.0.0.1:1935/live" unless set.
    void setRtmpBase(const QString &url);

    QList<Line> lines() const;
    // Waits until `count` lines whose command is `cmd` (any command when empty) were received.
    bool waitForLines(int count, const QString &cmd = QString(), double seconds = 10.0) const;
    int clientCount() const;

    // ---- fault hooks ----
    void withholdAck(const QString &cmd, bool on = true);
    void setSplitWrites(int pieceBytes);   // 0: whole lines
    // Raw bytes to every client logged in as `uid` (every client when empty).
    void sendRaw(const QByteArray &bytes, const QString &uid = QString());
    // A push: one JSON object with "cmd":"server" and this "type" (plus the fields given).
    void push(const QString &type, const QJsonObject &fields, const QString &uid = QString());
    // Sends the first half of `line`, then closes the clients of `uid`.
    void closeMidLine(const QByteArray &line, const QString &uid = QString());
    void closeClients(const QString &uid = QString());
    // While stalled the server neither reads nor writes; queued output waits.
    void setStalled(bool on);
    // The server's clock (password retry delays, kicks, the time to log in, silence in no room,
    // how far a turn is) stops, and moves only by advanceClock().
    void freezeClock();
    void advanceClock(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sv::sig
