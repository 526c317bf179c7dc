#include "SigServer.h"

#include "ConnectionPlaces.h"
#include "LinkProof.h"
#include "LiveTicket.h"
#include "WaitingTurns.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#ifndef SV_SIGSERVER_FIXTURE
#define SV_SIGSERVER_FIXTURE ""
#endif

namespace sv::sig {

namespace {
constexpr int kMaxTalk = 100;            // characters of one chat line
constexpr qsizetype kMaxInput = 1 << 16; // a client line longer than this ends the client
// Output waiting for a client that does not read: past this the client is dropped, so one
// reader that stopped cannot make the server hold without end what the room says.
constexpr qsizetype kMaxQueued = 1 << 20;
// Input that came and was not handled yet (what was read, and what waits in the socket): past
// this the client sends faster than its share of the loop is handled, and is cut before a backlog
// of its lines keeps the server busy long after. Four of the longest lines: the API server's link
// sends one line at a time, an app a few short ones.
constexpr qsizetype kMaxWaitingInput = 4 * kMaxInput;
// What the system holds for one connection besides (the socket's buffers, asked for on the
// listening socket so every connection has them from its start): bounded too, and large enough
// for a flood past kMaxWaitingInput to show.
constexpr int kSocketBuffer = int(kMaxWaitingInput);
// A connection cut while its reader is behind (what it has not read fills the system's buffers)
// still gets the line that says why: the line waits for the reader, this long at most on the
// real clock and for this many such connections at most (the oldest then closed without it).
constexpr std::chrono::seconds kLastLineWait{5};
constexpr size_t kMaxClosing = 64;
// How long a kicked user stays out: the kick's own time, 24 hours when it gives none, at most 30 days.
constexpr qint64 kDefaultKick = 24 * 3600;
constexpr qint64 kMaxKick = 30 * 24 * 3600;
// The received lines kept for lines() and waitForLines(): the newest, up to this many bytes,
// each line counted with what keeping it costs besides its text (its entry, the text's own
// allocation and the allocator's bookkeeping, more under the sanitizers), so a flood of one-byte
// lines is bounded too.
constexpr qsizetype kMaxLinesKept = 16 << 20;
constexpr qsizetype kLineCost = 320;
// What one connection may cost the server's one thread: at most this many of its lines are
// handled in a turn of the loop (the rest wait, and nothing more is read from it meanwhile), so
// every other connection is served between. An app says a few lines at once (a login and its
// join, a chat and a heartbeat); a connection that floods makes everybody else wait these few of
// its lines a turn, so fifty of them cost a member's answer a couple of hundred lines' handling.
constexpr int kLinesPerTurn = 4;
// A connection that has not logged in yet (a stranger) says little: its login (and maybe a
// heartbeat, or the API server's one signed command); past this many lines it is cut, and so is
// one that has not logged in this long after it came. At most ConnectionPlaces::strangerPlaces()
// are held: a new one takes the place of the oldest.
constexpr int kStrangerLines = 8;
constexpr std::chrono::seconds kLoginWithin{10};
// A logged-in connection in no room (it never joined one, or left) that says nothing for this
// long is cut. In a room a connection may stay silent (listeners send nothing), and so may one
// whose join a room's password refused: a person reads the password prompt, asks somebody for
// the password and types it, however long that takes.
constexpr std::chrono::seconds kRoomlessSilence{600};
// An account the API server says was made at least this long ago is a member wherever it logs
// in: older than any flood of fresh accounts (registration is bounded), which take the newcomers'
// places alone.
constexpr qint64 kMemberAfterSeconds = 24 * 3600;
// After the system refused a connection for want of files or memory, accepting waits this long.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Names people give themselves at join (shown in the room's people list): at most this many
// characters, and an anonymous listener's marked as a visitor's.
constexpr int kMaxName = 20;
// Room passwords: a few wrong guesses are free, then each waits a growing delay (the first one
// here, doubling, at most kMaxGuessDelay), and at kCutOffGuesses wrong ones in a row a
// connection guesses no more and its uid none for kUidCutOff.
constexpr int kFreeGuesses = 3;
constexpr int kCutOffGuesses = 10;
constexpr std::chrono::seconds kFirstGuessDelay{5};
constexpr std::chrono::seconds kMaxGuessDelay{300};
constexpr std::chrono::minutes kUidCutOff{30};
// A match turn's score: kSongPoints for the whole song, in proportion to the part sung, and a
// point for each kValuePerPoint coins of gifts the singer was given during it, at most
// kGiftPoints. The song's length is the library's: a song it does not know (or whose length it
// does not know) counts as kUnknownSongMs long, so a turn scores for the time actually sung, never
// for a length the client names.
constexpr int kSongPoints = 90;
constexpr int kGiftPoints = 10;
constexpr qint64 kValuePerPoint = 10;
constexpr double kUnknownSongMs = 4 * 60 * 1000;
// What a queue request may name: a song's id as the library's (a number) or the app's own ("-1"
// for a song of the device) are far shorter; a song's name and singer as a file's name or tag
// (cut to this many characters, as the room shows them); the device song's address the app
// sends (a path, percent-encoded); the song's length and the media kind.
constexpr int kMaxSongId = 32;
constexpr int kMaxSongText = 255;
constexpr int kMaxSongAddress = 3 * 4096;
constexpr int kMaxSongWord = 20;
const QString kAnonymous = QStringLiteral("0");

// What a connection cut by a limit is told before it closes: a push the app shows. A cut it may
// come back from at once (a connection silent too long, or one making way for newer ones while
// the server is full) is a "toast" with the reason, and the app offers to connect again; the
// others end the visit with the error they stand for ("error").
QJsonObject toastWhy(const QString &text) { return QJsonObject{{"cmd", "server"}, {"type", "toast"}, {"msg", text}}; }
QJsonObject errorWhy(int code) { return QJsonObject{{"cmd", "server"}, {"type", "error"}, {"error", code}}; }
const QString kSilentInNoRoomText = QStringLiteral("长时间没有进入房间，已断开连接");
const QString kNoLoginText = QStringLiteral("登录超时，已断开连接");
const QString kBusyText = QStringLiteral("后台服务繁忙，请稍后再试");
constexpr int kTicketEndedError = 500;     // 校验码错误: the sign-in the ticket was made for ended
constexpr int kTooManyLinesError = 541;    // 用户发言频率太快
constexpr int kLineTooLongError = 513;     // 内容太多
constexpr int kOutputUnreadError = 534;    // 后台服务繁忙，请稍后再试
constexpr int kSignedInElsewhereError = 535;   // 您的账号在其他设备登录了

QJsonObject userJson(const QJsonObject &fixtureUser, const QString &uid) {
    QJsonObject u;
    u["uid"] = uid;
    u["name"] = fixtureUser.value("name").toString(uid == "0" ? QStringLiteral("游客") : QStringLiteral("user") + uid);
    u["level"] = fixtureUser.value("level").toString("1");
    u["levelname"] = fixtureUser.value("levelname").toString();
    u["gender"] = fixtureUser.value("gender").toString("1");
    if (!fixtureUser.value("auth").toString().isEmpty())
        u["auth"] = fixtureUser.value("auth").toString();
    return u;
}

QString argOf(const std::map<QString, QString> &args, const char *key) {
    auto it = args.find(QLatin1String(key));
    return it == args.end() ? QString() : it->second;
}

// A browser or any HTTP client that reached the port: "METHOD TARGET HTTP/1.x".
bool isHttpRequestLine(const QByteArray &line) {
    static const QRegularExpression request(QStringLiteral("^[A-Z]{3,10} \\S+ HTTP/\\d\\.\\d\r?$"));
    return line.size() < 8192 && request.match(QString::fromLatin1(line)).hasMatch();
}

std::map<QString, QString> parseCommand(const QByteArray &line) {
    std::map<QString, QString> out;
    for (const QByteArray &pair : line.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.emplace(QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v));
    }
    return out;
}
}  // namespace

struct SigServer::Impl {
    using Clock = std::chrono::steady_clock;
    // Wrong room passwords in a row, and when the next guess may come.
    struct Guesses {
        int wrong = 0;
        Clock::time_point notBefore{};
        bool cutOff = false;   // no further guess at all
    };
    struct Client {
        int fd = -1;
        int number = 0;
        QByteArray in, out;
        qsizetype inAt = 0;      // where the input not handled yet starts
        qsizetype outSent = 0;   // how much of `out` went already
        qsizetype unsent() const { return out.size() - outSent; }
        // A whole line waits in the input: nothing more is read until it was handled.
        bool lineWaiting() const { return in.indexOf('\n', inAt) >= 0; }
        QString uid, rid, name;
        QString ticket;          // the one it logged in with
        QString ticketSession;   // that ticket's session ("UID.EXPIRY")
        Clock::time_point came{};
        Clock::time_point heard{};   // its last line, or when someone else put it out of its room
        int strangerLines = 0;   // lines said before login
        QByteArray linkNonce;    // the nonce its last "challenge" was answered with, until a command used it
        bool loggedIn = false;
        bool newcomer = false;   // logged in as an anonymous listener or an account that is no member
        bool closeAfterWrite = false;
        // Set: the client goes at the end of this round; its output is then only what says why
        // (after the rest of a line already begun), and nothing more is queued for it.
        QString dropReason;
        Guesses guesses;
        QString promptRoom;   // the room whose password refused its last join: the person is at its prompt
    };
    // A place in a room's queue, and the turn it becomes: the connection that asked for it holds
    // it (`client`), not every connection of its account, so a person's second device in the
    // room listens to his turn and cannot give it up or announce it.
    struct Mic {
        QString mid, uid, bzid, name, singer, bztime, media, cdata;
        int client = 0;
    };
    struct Song {
        QString name, singer, bztime;
    };
    struct RoomState {
        QJsonObject fixture;
        std::vector<Mic> queue;
        QString onMic;   // uid singing now
        // The show runs from the singer's media; his song from then too, or from his last change
        // of song (a show room's singer picks his songs on the mic).
        std::optional<Clock::time_point> mediaStart, songStart;
        int nextMid = 1;
        std::map<QString, Clock::time_point> kickedUntil;   // by uid: who may not come back before then
        // What the turn being sung earns in a match room: when its song started (on the server's
        // clock) and the gifts its singer was given during it.
        struct Tally {
            std::optional<Clock::time_point> sungFrom;
            qint64 gifts = 0, giftValue = 0;
        };
        Tally tally;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QJsonObject users;   // the fixture's, then who the API server says they are
    // The accounts this server's own rooms file names (its users, the owners, deputies and family
    // members of its rooms): older than anything a run makes.
    std::set<QString> fixtureAccounts;
    // When each account was made (seconds since the epoch; 0 before the API server kept it), as the
    // API server tells.
    std::map<QString, qint64> registered;
    std::map<QString, Song> songs;   // by bzid, as the API server's library names them
    std::map<QString, RoomState> rooms;
    // Finished match turns, scored, each with an id of its own ("turn"), until the API server says
    // it stored them ("storedturns"); "taketurns" answers them a piece at a time, and they stay.
    // Kept on disk too (setTurnsFile), so a restart of this server loses none.
    WaitingTurns finishedTurns;
    qint64 nextTurn = 1;
    QString livesig;
    // Which start of this server answers ("hello", and every answer to "endticket"): the API
    // server sees a restart by it and tells a fresh server again the songs, accounts and rooms it
    // knew, and every session that ended (only this memory holds them).
    const QString instance = QString::number(QRandomGenerator::system()->generate64(), 36);
    QString apisig;   // the API server's link signature; the live signature when empty
    QString rtmpBase = QStringLiteral("rtmp://127.0.0.1:1935/live");
    std::map<int, Client> clients;   // by fd
    std::set<int> leaving;           // while a count is answered: connections whose leave arrived (noteArrivedLeaves)
    std::deque<Line> lines;   // a queue: the oldest go as new ones come
    qsizetype linesBytes = 0;
    qint64 linesDropped = 0;   // how many of the oldest lines went
    std::map<QString, Guesses> guessesByUid;
    // Sessions whose token ended before their tickets did (a logout), until those tickets expire.
    std::map<QString, qint64> endedTickets;
    bool ticketGood(const QString &ticket, const QString &claimed) const {
        const std::optional<QString> holder = LiveTicket::holder(livesig, ticket);
        return holder && LiveTicket::allows(*holder, claimed) && !endedTickets.count(LiveTicket::sessionOf(ticket));
    }
    // "endticket": the token of `session` ("UID.EXPIRY.SESSION") ended; its logins end with it.
    void endTicket(const QString &session) {
        const qint64 wall = QDateTime::currentSecsSinceEpoch();
        std::erase_if(endedTickets, [wall](const auto &e) { return e.second <= wall; });
        const qint64 expires = session.section(u'.', 1, 1).toLongLong();
        if (expires <= wall)
            return;
        endedTickets[session] = expires;
        for (auto &[fd, c] : clients)
            if (c.loggedIn && c.ticketSession == session)
                dropLater(c, QStringLiteral("its ticket ended"), errorWhy(kTicketEndedError));
    }
    std::optional<Clock::time_point> frozenAt;   // the tests' clock
    Clock::duration skew{};
    std::set<QString> withheld;
    int pieceBytes = 0;
    bool stalled = false;
    int nextNumber = 1;
    ConnectionPlaces places;
    bool refusing = false;   // the last connection was refused or not accepted (logged once)
    std::optional<Clock::time_point> acceptPausedUntil;   // on the real clock
    int listenFd = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    bool running = false;
    std::thread thread;

    void wakeUp() {
        if (wake[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
        }
    }

    // ---- under the mutex ----
    Clock::time_point now() const { return frozenAt.value_or(Clock::now()) + skew; }
    static void log(const Client &c, const QString &what) {
        std::fprintf(stderr, "sigserver: client %d (uid %s): %s\n", c.number, qPrintable(c.uid.isEmpty() ? QStringLiteral("-") : c.uid),
                     qPrintable(what));
    }
    // Cuts `c` at the end of this round. What was queued for it goes, but for the rest of a line
    // already begun, and `why` (when given) is the last line it is sent: a connection cut by a
    // limit is told which before it closes.
    void dropLater(Client &c, const QString &reason, const QJsonObject &why = QJsonObject()) {
        if (!c.dropReason.isEmpty())
            return;
        c.dropReason = reason;
        qsizetype begun = 0;
        if (c.outSent > 0 && c.out.at(c.outSent - 1) != '\n') {
            const qsizetype end = c.out.indexOf('\n', c.outSent);
            begun = end < 0 ? c.unsent() : end + 1 - c.outSent;
        }
        c.out = c.out.mid(c.outSent, begun);
        c.outSent = 0;
        if (!why.isEmpty())
            c.out += QJsonDocument(why).toJson(QJsonDocument::Compact) + '\n';
        log(c, QStringLiteral("dropped: ") + reason);
    }
    // Connections cut whose last line could not all go yet: the rest goes as their readers take
    // it (the loop waits for them to be writable, never in a write), until `until`.
    struct Closing {
        int fd = -1;
        QByteArray out;
        Clock::time_point until{};   // on the real clock
    };
    std::vector<Closing> closing;
    // What of `bytes` the system took without waiting; -1 when the connection failed.
    static qsizetype sendNow(int fd, const QByteArray &bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            else
                return -1;
        }
        return sent;
    }
    // The end of a connection that was told all: shut for writing, and what it sent meanwhile is
    // read away, so the close does not reset what it was told.
    static void shutAndClose(int fd) {
        ::shutdown(fd, SHUT_WR);
        char drain[4096];
        for (int reads = 0; reads < 256 && ::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0; ++reads) {
        }
        ::close(fd);
    }
    // Closes a connection that was cut. What says why goes at once when the system takes it;
    // else (the client reads slowly, or stopped: what it has not read fills the buffers) it
    // waits for the reader, off this round and for kLastLineWait at most, while the connection is
    // gone from its room and its place at once.
    void tellAndClose(Client &c) {
        const int fd = c.fd;
        const qsizetype sent = sendNow(fd, c.out);
        if (sent < 0 || sent == c.out.size()) {
            sent < 0 ? void(::close(fd)) : shutAndClose(fd);
        } else {
            if (closing.size() >= kMaxClosing) {
                ::close(closing.front().fd);
                closing.erase(closing.begin());
            }
            closing.push_back(Closing{fd, c.out.mid(sent), Clock::now() + kLastLineWait});
        }
        forgetClient(fd);
    }
    // Sends on what the connections in `closing` may take now (`writable`: their poll results),
    // and closes those that were told all, failed or waited long enough.
    void finishClosing(const std::map<int, short> &writable) {
        const Clock::time_point wall = Clock::now();
        std::erase_if(closing, [&](Closing &w) {
            if (const auto it = writable.find(w.fd); it != writable.end() && (it->second & (POLLOUT | POLLERR | POLLHUP))) {
                const qsizetype sent = sendNow(w.fd, w.out);
                if (sent < 0) {
                    ::close(w.fd);
                    return true;
                }
                w.out.remove(0, sent);
            }
            if (!w.out.isEmpty() && wall < w.until)
                return false;
            shutAndClose(w.fd);
            return true;
        });
    }
    void queueBytes(Client &c, const QByteArray &bytes) {
        if (!c.dropReason.isEmpty())
            return;
        // A client is slow when what it has not read yet would pass the bound; one message
        // larger than the bound, on a queue the client has read to its end, is still sent.
        if (c.unsent() > 0 && c.unsent() + bytes.size() > kMaxQueued) {
            dropLater(c, QStringLiteral("more than %1 bytes of output unread").arg(kMaxQueued), errorWhy(kOutputUnreadError));
            return;
        }
        c.out += bytes;
    }
    void keepLine(const Client &c, const QByteArray &text) {
        lines.push_back(Line{c.number, c.uid, text});
        linesBytes += text.size() + kLineCost;
        while (linesBytes > kMaxLinesKept && !lines.empty()) {
            linesBytes -= lines.front().text.size() + kLineCost;
            lines.pop_front();
            ++linesDropped;
        }
    }
    void sendJson(Client &c, const QJsonObject &o) {
        queueBytes(c, QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
    template <class F> void forEach(const QString &uid, F f) {
        for (auto &[fd, c] : clients)
            if (uid.isEmpty() || c.uid == uid)
                f(c);
    }
    void broadcast(const Client &from, const QJsonObject &o, const QString &onlyUid = QString()) {
        for (auto &[fd, c] : clients)
            if (c.fd != from.fd && c.loggedIn && c.rid == from.rid && !from.rid.isEmpty() &&
                (onlyUid.isEmpty() || c.uid == onlyUid))
                sendJson(c, o);
    }
    // People in a room: one a uid however many connections he has, and each anonymous
    // listener.
    int usersIn(const QString &rid) const {
        std::set<QString> people;
        int anonymous = 0;
        for (const auto &[fd, c] : clients)
            if (c.rid == rid && !leaving.count(fd))
                c.uid == kAnonymous ? void(++anonymous) : void(people.insert(c.uid));
        return int(people.size()) + anonymous;
    }
    // An account older than any flood: one the rooms file names, or one the API server says was
    // made long enough ago.
    bool established(const QString &uid) const {
        if (uid.isEmpty() || uid == kAnonymous)
            return false;
        if (fixtureAccounts.count(uid))
            return true;
        const auto made = registered.find(uid);
        return made != registered.end() && made->second <= QDateTime::currentSecsSinceEpoch() - kMemberAfterSeconds;
    }
    // A member has been in the life of the rooms: an account older than any flood, or a deputy or
    // family member of a room whose owner is one (a fresh account makes itself the owner of a
    // room and of a family for the asking, so its own say makes nobody a member).
    bool isMember(const QString &uid) const {
        if (established(uid))
            return true;
        if (uid.isEmpty() || uid == kAnonymous)
            return false;
        for (const auto &[rid, r] : rooms) {
            const QJsonObject &f = r.fixture;
            const bool named = f.value("admins").toArray().contains(QJsonValue(uid)) || f.value("members").toArray().contains(QJsonValue(uid)) ||
                               f.value("family_owner").toString() == uid;
            if (named && established(f.value("owner").toObject().value("uid").toString()))
                return true;
        }
        return false;
    }
    ConnectionPlaces::Asker placeAsker(const QString &uid) const {
        if (uid == kAnonymous)
            return ConnectionPlaces::Asker::Anonymous;
        return isMember(uid) ? ConnectionPlaces::Asker::Member : ConnectionPlaces::Asker::Newcomer;
    }
    // Whether `c` may log in as `uid` with `ticket` (see ConnectionPlaces): an account at its
    // bound has its oldest connection (on that ticket, or of the account) make way.
    bool takePlace(const Client &c, const QString &uid, const QString &ticket, ConnectionPlaces::Asker asker) {
        ConnectionPlaces::LoggedIn now;
        Client *oldestOnTicket = nullptr, *oldestOfAccount = nullptr;
        auto older = [](Client *&oldest, Client &o) { oldest = !oldest || o.number < oldest->number ? &o : oldest; };
        for (auto &[fd, o] : clients) {
            if (fd == c.fd || !o.loggedIn || !o.dropReason.isEmpty())
                continue;
            ++now.all;
            now.anonymous += o.uid == kAnonymous ? 1 : 0;
            now.newcomers += o.newcomer ? 1 : 0;
            if (o.ticket == ticket) {
                ++now.onTicket;
                older(oldestOnTicket, o);
            }
            if (uid != kAnonymous && o.uid == uid) {
                ++now.ofAccount;
                older(oldestOfAccount, o);
            }
        }
        switch (places.login(now, asker)) {
        case ConnectionPlaces::Verdict::Take:
            return true;
        case ConnectionPlaces::Verdict::Refuse:
            return false;
        case ConnectionPlaces::Verdict::OldestOfOwn:
            dropLater(now.onTicket >= ConnectionPlaces::kPerTicket ? *oldestOnTicket : *oldestOfAccount,
                      QStringLiteral("a newer login of its account took its place"), errorWhy(kSignedInElsewhereError));
            return true;
        }
        return false;
    }
    // The anonymous listener the people list shows for a room: the first of them to come.
    const Client *firstListenerIn(const QString &rid) const {
        const Client *first = nullptr;
        for (const auto &[fd, c] : clients)
            if (c.loggedIn && c.rid == rid && c.uid == kAnonymous && (!first || c.number < first->number))
                first = &c;
        return first;
    }
    // Whose counts a connection's password guesses at room `rid` go to besides its own: an
    // account's to his uid's (wherever he guesses); an anonymous listener's to his ticket's and to
    // the one count of the room that all anonymous listeners share, since a new ticket is
    // anybody's for the asking. A stranger's guesses thus never touch a member's count.
    static std::vector<QString> guessers(const Client &c, const QString &rid) {
        if (c.uid != kAnonymous)
            return {c.uid};
        return {c.uid + u':' + c.ticket, c.uid + u'@' + rid};
    }
    // Anonymous listeners in room `rid`; they may fill at most half its places (rounded up), so a
    // room full of free tickets still has places for its members.
    int listenersIn(const QString &rid) const {
        return int(std::count_if(clients.begin(), clients.end(), [&](const auto &fc) { return fc.second.rid == rid && fc.second.uid == kAnonymous; }));
    }
    static int listenerPlaces(int maxUsers) { return (maxUsers + 1) / 2; }
    bool isInRoom(const QString &rid, const QString &uid, int exceptFd = -1) const {
        for (const auto &[fd, c] : clients)
            if (fd != exceptFd && c.loggedIn && c.rid == rid && c.uid == uid)
                return true;
        return false;
    }

    // Room roles: the administrator is the room's owner or its family's owner; a deputy is a uid
    // of its "admins". Both manage the room; a deputy may not act on the administrators or on
    // another deputy.
    static bool isAdministrator(const RoomState &r, const QString &uid) {
        const QString familyOwner = r.fixture.value("family_owner").toString();
        return uid == r.fixture.value("owner").toObject().value("uid").toString() || (!familyOwner.isEmpty() && uid == familyOwner);
    }
    static bool isDeputy(const RoomState &r, const QString &uid) {
        return r.fixture.value("admins").toArray().contains(QJsonValue(uid));
    }
    static bool manages(const RoomState &r, const QString &uid) { return isAdministrator(r, uid) || isDeputy(r, uid); }
    static bool mayActOn(const RoomState &r, const QString &actor, const QString &target) {
        return isAdministrator(r, actor) || (isDeputy(r, actor) && !manages(r, target));
    }

    // A guess waits while its delay runs, and never comes after the cut-off.
    static bool mayGuess(const Guesses &g, Clock::time_point at) { return !g.cutOff && at >= g.notBefore; }
    static void guessedWrong(Guesses &g, Clock::time_point at, bool cutOffForGood) {
        ++g.wrong;
        if (g.wrong >= kCutOffGuesses) {
            g.cutOff = cutOffForGood;
            g.notBefore = at + kUidCutOff;
        } else if (g.wrong >= kFreeGuesses) {
            const auto delay = std::min<Clock::duration>(kFirstGuessDelay * (1 << (g.wrong - kFreeGuesses)), kMaxGuessDelay);
            g.notBefore = at + delay;
        }
    }
    QJsonObject userOf(const QString &uid) const { return userJson(users.value(uid).toObject(), uid); }

    QJsonObject roomJson(const RoomState &r) const {
        const QJsonObject &f = r.fixture;
        QJsonObject room;
        for (const char *k : {"rid", "name", "type", "maxuser", "allowmic", "allowvideo", "heartbeat", "talk_freq",
                              "freegift_freq", "level_restrict", "fid", "family_owner"})
            if (f.contains(k))
                room[k] = f.value(k);
        room["needpwd"] = f.value("password").toString().isEmpty() ? "0" : "1";
        room["usercount"] = QString::number(usersIn(f.value("rid").toString()));
        room["admins"] = f.value("admins").toArray();
        room["isonline"] = "1";
        QJsonObject owner = f.value("owner").toObject();
        room["owner"] = owner;
        if (!r.onMic.isEmpty()) {
            QJsonObject anchor = userOf(r.onMic);
            for (const Mic &m : r.queue)
                if (m.uid == r.onMic) {
                    anchor["mt"] = m.media;
                    anchor["mid"] = m.mid;
                    anchor["banzou"] = QJsonObject{{"bzid", m.bzid}, {"name", m.name}, {"singer", m.singer}, {"bztime", m.bztime}};
                }
            room["anchor"] = anchor;
        }
        return room;
    }
    QJsonObject rtmpJson(const QString &mid) const {
        return QJsonObject{{"urls", QJsonArray{QJsonObject{{"a", rtmpBase + "/a" + mid}, {"v", rtmpBase + "/v" + mid}}}},
                           {"checksum", "ok"},
                           {"prop", QJsonObject{{"w", "320"}, {"h", "240"}, {"baudrate", "240000"}, {"fps", "20"}, {"quality", "0"}}}};
    }
    QJsonArray micsJson(const RoomState &r) const {
        QJsonArray users;
        for (const Mic &m : r.queue) {
            QJsonObject u = userOf(m.uid);
            u["mid"] = m.mid;
            u["mt"] = m.media;
            u["banzou"] = QJsonObject{{"bzid", m.bzid}, {"name", m.name}, {"singer", m.singer}, {"bztime", m.bztime}};
            users.append(u);
        }
        return users;
    }
    // Who is in a room now, in the order they came (one entry a uid however many connections he
    // has), with the room's owner and deputies as its fixture names them.
    QJsonObject peopleJson(const RoomState &r) const {
        const QString rid = r.fixture.value("rid").toString();
        std::vector<std::pair<int, const Client *>> here;
        for (const auto &[fd, c] : clients)
            if (c.loggedIn && c.rid == rid && !leaving.count(fd))
                here.emplace_back(c.number, &c);
        std::sort(here.begin(), here.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::set<QString> seen;
        QJsonArray members;
        for (const auto &[number, c] : here) {
            if (!seen.insert(c->uid).second)
                continue;
            QJsonObject u = userOf(c->uid);
            // Somebody the fixture does not know goes by the name he joined with; an anonymous
            // listener's says he is a visitor first, whatever he calls himself.
            if (c->uid == kAnonymous && !c->name.isEmpty())
                u["name"] = u.value("name").toString() + QStringLiteral("·") + c->name;
            else if (!users.contains(c->uid) && !c->name.isEmpty())
                u["name"] = c->name;
            members.append(u);
        }
        QJsonArray admins;
        for (const QJsonValue &a : r.fixture.value("admins").toArray())
            admins.append(userOf(a.toString()));
        const QString ownerUid = r.fixture.value("owner").toObject().value("uid").toString();
        QJsonObject owner = userOf(ownerUid);
        owner["isonline"] = seen.count(ownerUid) ? "1" : "0";
        return QJsonObject{{"users", members}, {"owner", owner}, {"admins", admins}};
    }
    static QJsonObject banzouJson(const Mic &m) {
        return QJsonObject{{"bzid", m.bzid}, {"name", m.name}, {"singer", m.singer}, {"bztime", m.bztime}};
    }
    const Mic *micOf(const RoomState &r, const QString &uid) const {
        for (const Mic &m : r.queue)
            if (m.uid == uid)
                return &m;
        return nullptr;
    }
    // Milliseconds since `from` ("0" when nobody sings or it has not come yet).
    QString msSince(const RoomState &r, const std::optional<Clock::time_point> &from) const {
        if (r.onMic.isEmpty() || !from)
            return QStringLiteral("0");
        return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(now() - *from).count());
    }
    void toRoom(RoomState &r, const QJsonObject &o) {
        const QString rid = r.fixture.value("rid").toString();
        for (auto &[fd, c] : clients)
            if (c.loggedIn && c.rid == rid)
                sendJson(c, o);
    }
    // The connection that holds entry `m` (null when it is gone).
    Client *holderOf(const Mic &m) {
        for (auto &[fd, c] : clients)
            if (c.number == m.client)
                return &c;
        return nullptr;
    }
    // Whether `c` is the connection that asked for entry `m`: only it gives the entry up, changes
    // its song or announces its turn; another device of the same account is a listener.
    static bool holds(const Client &c, const Mic &m) { return m.client == c.number && m.uid == c.uid; }
    // Gives the mic to the first in the queue when nobody holds it: "openmic" to the connection
    // that asked for it, and to no other device of his.
    void openMicIfIdle(RoomState &r) {
        if (!r.onMic.isEmpty() || r.queue.empty())
            return;
        const Mic &m = r.queue.front();
        r.onMic = m.uid;
        r.mediaStart.reset();
        r.songStart.reset();
        QJsonObject push{{"cmd", "server"}, {"type", "openmic"}, {"user", userOf(m.uid)}, {"mid", m.mid}, {"banzou", banzouJson(m)},
                         {"rtmp", rtmpJson(m.mid)}, {"mt", m.media}, {"cdata", m.cdata}};
        if (Client *holder = holderOf(m); holder && holder->rid == r.fixture.value("rid").toString())
            sendJson(*holder, push);
    }
    // The turn of `m` ends. In a match room it is scored: the part of its song sung (from the
    // singer's media to now on this server's clock, over the length the library gives the song;
    // kUnknownSongMs for a song it does not know) and the gifts he was given; the score goes on the
    // turn change's "down" ("msg", which the room shows on its line) and the turn waits, with its
    // song and gifts, until the API server, which keeps the rooms' rankings, has stored it. A turn
    // ended before its media (given up at the count-down, or its count-down run out) was never
    // sung: no match turn, neither scored nor kept.
    void endTurn(RoomState &r, const Mic &m, QJsonObject &down) {
        const RoomState::Tally tally = std::exchange(r.tally, RoomState::Tally());
        if (r.fixture.value("type").toString() != QLatin1String("match") || !tally.sungFrom)
            return;
        const auto known = songs.find(m.bzid);
        const double length = known != songs.end() ? known->second.bztime.toDouble() : 0;
        double sung = std::max(0.0, std::chrono::duration<double, std::milli>(now() - *tally.sungFrom).count());
        if (length > 0)
            sung = std::min(sung, length);
        const double part = std::clamp(sung / (length > 0 ? length : kUnknownSongMs), 0.0, 1.0);
        const qint64 giftPoints = std::min<qint64>(kGiftPoints, tally.giftValue / kValuePerPoint);
        const int score = int(std::lround(kSongPoints * part)) + int(giftPoints);
        down["msg"] = QStringLiteral("得分%1").arg(score);
        const QJsonObject singer = userOf(m.uid);
        finishedTurns.keep(QJsonObject{{"turn", instance + u'.' + QString::number(nextTurn++)},
                                       {"rid", r.fixture.value("rid").toString()},
                                       {"uid", m.uid},
                                       {"name", singer.value("name").toString()},
                                       {"gender", singer.value("gender").toString()},
                                       {"level", singer.value("level").toString()},
                                       {"bzid", m.bzid},
                                       {"songname", known != songs.end() ? known->second.name : m.name},
                                       {"bztime", length > 0 ? QString::number(qint64(length)) : QString()},
                                       {"sung", QString::number(qint64(std::llround(sung)))},
                                       {"score", QString::number(score)},
                                       {"giftcount", QString::number(tally.gifts)},
                                       {"giftvalue", QString::number(tally.giftValue)}});
    }
    // A gift bought in the room: the turn being sung counts it when it is the singer's.
    static void tallyGift(RoomState &r, const QString &touid, const QString &count, const QString &value) {
        if (r.onMic.isEmpty() || r.onMic != touid)
            return;
        r.tally.gifts += std::max<qint64>(1, count.toLongLong());
        r.tally.giftValue += std::max<qint64>(0, value.toLongLong());
    }
    // The API server's turns (its proof checked before): "taketurns" answers the oldest finished
    // match turns it has not stored yet, a bounded piece of them ("more": others wait after
    // them), which stay; "storedturns" names those it stored ("turns", ids comma-separated),
    // which go. True when `cmd` was one of them.
    template <class Answer>
    bool matchTurns(const QString &cmd, const std::map<QString, QString> &args, QJsonObject &ack, Answer &answer) {
        if (cmd == QLatin1String("taketurns")) {
            bool more = false;
            const QJsonArray turns = finishedTurns.piece(&more);
            ack["result"] = QJsonObject{{"turns", turns}, {"more", more}};
            answer(0);
            return true;
        }
        if (cmd != QLatin1String("storedturns"))
            return false;
        finishedTurns.forget(argOf(args, "turns").split(u',', Qt::SkipEmptyParts));
        answer(0);
        return true;
    }

    // "challenge" (the API server's, before each of its commands): this connection's nonce and
    // the proof that this server holds the link key, made over the asker's nonce and it.
    void answerChallenge(Client &c, const QByteArray &askerNonce, QJsonObject &ack) {
        c.linkNonce = LinkProof::nonce();
        ack["nonce"] = QString::fromLatin1(c.linkNonce);
        ack["proof"] = QString::fromLatin1(LinkProof::sigProof(linkKey(), askerNonce, c.linkNonce));
    }
    QString linkKey() const { return apisig.isEmpty() ? livesig : apisig; }
    // Whether `line` ends in a proof ("&proof=...") that the holder of the link key made over the
    // rest of it and the nonce this connection was last given. The nonce serves once.
    bool provenByApiServer(Client &c, const QByteArray &line) {
        const QByteArray nonce = std::exchange(c.linkNonce, QByteArray());
        const qsizetype at = line.lastIndexOf("&proof=");
        if (nonce.isEmpty() || at < 0)
            return false;
        const QByteArrayView body(line.constData(), at);
        return LinkProof::same(QByteArrayView(line).sliced(at + 7), LinkProof::apiProof(linkKey(), nonce, body));
    }

    // The room hears of every turn change: who went up (with his song, media and stream
    // addresses), who came down, and why (the cancel's action, and who cancelled: "user").
    void changeMic(RoomState &r, const QJsonObject &down, int action, const QString &actor = QString()) {
        openMicIfIdle(r);
        QJsonObject o{{"cmd", "server"}, {"type", "changemic"}, {"action", action}};
        if (!down.isEmpty())
            o["down"] = down;
        if (!actor.isEmpty())
            o["user"] = userOf(actor);
        if (const Mic *m = r.onMic.isEmpty() ? nullptr : micOf(r, r.onMic)) {
            QJsonObject up = userOf(m->uid);
            up["mid"] = m->mid;
            up["mt"] = m->media;
            up["banzou"] = banzouJson(*m);
            o["up"] = up;
            o["banzou"] = banzouJson(*m);
            o["rtmp"] = rtmpJson(m->mid);
            o["mt"] = m->media;
            o["mid"] = m->mid;
        }
        toRoom(r, o);
    }

    // A connection no longer counts in room `rid` (it left, was kicked, went to another room or
    // identity, or closed). The queue entries of connections no longer there go, and a turn one
    // of them was singing ends: nobody waits for a singer who is not there, and another device
    // of his, which asked for nothing, is not handed a turn it cannot sing.
    void leftRoom(const QString &rid) {
        auto it = rooms.find(rid);
        if (rid.isEmpty() || it == rooms.end())
            return;
        RoomState &r = it->second;
        std::set<int> here;
        for (const auto &[fd, c] : clients)
            if (c.loggedIn && c.rid == rid)
                here.insert(c.number);
        QJsonObject down;
        if (const Mic *m = r.onMic.isEmpty() ? nullptr : micOf(r, r.onMic); m && !here.count(m->client)) {
            down = userOf(m->uid);
            down["mid"] = m->mid;
            endTurn(r, *m, down);
            r.onMic.clear();
        }
        std::erase_if(r.queue, [&](const Mic &m) { return !here.count(m.client); });
        if (!down.isEmpty())
            changeMic(r, down, 0);
    }

    // The API server's room changes (its signature checked before): "putroom" makes or updates a room
    // from its "record" (the fields a join answers; a room's queue and users stay), "dissolve"
    // closes one and tells its users their family is gone, "roomcounts" answers how many users
    // each room holds. True when `cmd` was one of them (and answered).
    template <class Answer>
    bool roomLifecycle(const QString &cmd, const std::map<QString, QString> &args, QJsonObject &ack, Answer &answer) {
        if (cmd != QLatin1String("putroom") && cmd != QLatin1String("dissolve") && cmd != QLatin1String("roomcounts"))
            return false;
        auto arg = [&](const char *k) { return argOf(args, k); };
        if (cmd == QLatin1String("roomcounts")) {
            QJsonObject counts;
            for (const auto &[rid, r] : rooms)
                counts[rid] = QString::number(usersIn(rid));
            ack["result"] = QJsonObject{{"rooms", counts}};
            answer(0);
            return true;
        }
        const QString rid = arg("room");
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
        if (!digits.match(rid).hasMatch()) {
            answer(501);
            return true;
        }
        if (cmd == QLatin1String("dissolve")) {
            auto it = rooms.find(rid);
            if (it == rooms.end()) {
                answer(501);
                return true;
            }
            const QJsonObject push{{"cmd", "server"}, {"type", "family_dissolve"}, {"rid", rid},
                                   {"fid", it->second.fixture.value("fid").toString()}};
            for (auto &[fd, member] : clients)
                if (member.loggedIn && member.rid == rid) {
                    sendJson(member, push);
                    member.rid.clear();
                    member.heard = now();
                }
            rooms.erase(it);
            answer(0);
            return true;
        }
        const QJsonObject record = QJsonDocument::fromJson(arg("record").toUtf8()).object();
        if (record.value("name").toString().isEmpty() || !record.value("owner").isObject()) {
            answer(502);
            return true;
        }
        RoomState &r = rooms[rid];
        QJsonObject &f = r.fixture;
        f["rid"] = rid;
        for (const char *k : {"name", "type", "maxuser", "allowmic", "allowvideo", "heartbeat", "talk_freq", "freegift_freq",
                              "level_restrict", "fid", "family_owner", "password", "welcome"})
            if (record.value(QLatin1String(k)).isString())
                f[QLatin1String(k)] = record.value(QLatin1String(k));
        const QJsonObject owner = record.value("owner").toObject();
        f["owner"] = QJsonObject{{"uid", owner.value("uid").toString()}, {"name", owner.value("name").toString()}};
        // A family room names its family's members (who are members wherever they log in).
        if (record.value("members").isArray()) {
            QJsonArray members;
            for (const QJsonValue &m : record.value("members").toArray())
                if (m.isString() && digits.match(m.toString()).hasMatch())
                    members.append(m);
            f["members"] = members;
        }
        if (!f.contains("maxuser"))
            f["maxuser"] = "200";
        if (!f.contains("heartbeat"))
            f["heartbeat"] = "10";
        answer(0);
        return true;
    }

    // What the API server tells (its signature checked before): who a user is ("putuser": his "record"
    // with the nickname, level and gender the API server holds), which songs its library has
    // ("putsongs": "songs", bzid to {name, singer, bztime}) and a gift bought in a room
    // ("roomgift": every user of "room" hears of it). True when `cmd` was one of them.
    template <class Answer>
    bool apiNews(const QString &cmd, const std::map<QString, QString> &args, Answer &answer) {
        if (cmd != QLatin1String("putuser") && cmd != QLatin1String("putsongs") && cmd != QLatin1String("roomgift"))
            return false;
        auto arg = [&](const char *k) { return argOf(args, k); };
        static const QRegularExpression id(QStringLiteral("^[0-9]{1,12}$"));
        if (cmd == QLatin1String("putuser")) {
            const QJsonObject record = QJsonDocument::fromJson(arg("record").toUtf8()).object();
            const QString uid = record.value("uid").toVariant().toString();
            if (!id.match(uid).hasMatch()) {
                answer(502);
                return true;
            }
            QJsonObject known;
            for (const char *k : {"name", "level", "levelname", "gender", "auth"})
                if (record.value(k).isString())
                    known[k] = record.value(k).toString().left(kMaxTalk);
            users[uid] = known;
            // When the account was made, when told: a record without it leaves what was known.
            if (record.contains("registered")) {
                bool number = false;
                const qint64 made = record.value("registered").toVariant().toString().toLongLong(&number);
                if (number && made >= 0)
                    registered[uid] = made;
            }
            answer(0);
            return true;
        }
        if (cmd == QLatin1String("putsongs")) {
            const QJsonObject given = QJsonDocument::fromJson(arg("songs").toUtf8()).object();
            for (auto it = given.begin(); it != given.end(); ++it) {
                const QJsonObject o = it.value().toObject();
                songs[it.key()] = Song{o.value("name").toString().left(kMaxTalk), o.value("singer").toString().left(kMaxTalk),
                                       o.value("bztime").toVariant().toString().left(12)};
            }
            answer(0);
            return true;
        }
        // "roomgift": "uid" gave "count" of gift "gid" to "touid" with the words "text"; "content"
        // is the experience it converts to.
        auto room = rooms.find(arg("room"));
        if (room == rooms.end()) {
            answer(501);
            return true;
        }
        if (!id.match(arg("uid")).hasMatch() || !id.match(arg("touid")).hasMatch() || !id.match(arg("gid")).hasMatch()) {
            answer(502);
            return true;
        }
        QJsonObject push{{"cmd", "server"}, {"type", "gift"}, {"error", 0}, {"uid", arg("uid")}, {"from", userOf(arg("uid"))},
                         {"to", userOf(arg("touid"))}, {"gid", arg("gid")}, {"count", arg("count")}, {"content", arg("content")}};
        if (!arg("text").isEmpty())
            push["text"] = arg("text").left(280);
        toRoom(room->second, push);
        tallyGift(room->second, arg("touid"), arg("count"), arg("content"));
        answer(0);
        return true;
    }

    void handle(Client &c, const QByteArray &line) {
        // A stranger says little, and an HTTP client is no client of this port at all.
        if (!c.loggedIn && isHttpRequestLine(line))
            return dropLater(c, QStringLiteral("an HTTP request"));
        if (!c.loggedIn && ++c.strangerLines > kStrangerLines)
            return dropLater(c, QStringLiteral("more than %1 lines before login").arg(kStrangerLines), errorWhy(kTooManyLinesError));
        c.heard = now();
        auto args = parseCommand(line);
        auto arg = [&](const char *k) {
            auto it = args.find(QLatin1String(k));
            return it == args.end() ? QString() : it->second;
        };
        const QString cmd = arg("cmd");
        keepLine(c, line);
        changed.notify_all();
        QJsonObject ack{{"cmd", cmd}, {"type", cmd}, {"flag", "ack"}, {"error", 0}};
        if (args.count(QStringLiteral("tag")))
            ack["tag"] = arg("tag");
        auto answer = [&](int error) {
            ack["error"] = error;
            if (!withheld.count(cmd))
                sendJson(c, ack);
        };
        // The API server's own commands are proven with the link key, which the apps never see
        // and which never goes over the line: an app could otherwise rename people, announce gifts
        // nobody bought, close rooms or score turns.
        if (cmd == QLatin1String("challenge")) {
            const QByteArray askerNonce = arg("nonce").toLatin1();
            if (!LinkProof::isNonce(askerNonce))
                return answer(502);
            answerChallenge(c, askerNonce, ack);
            return answer(0);
        }
        static const std::set<QString> fromApiServer{QStringLiteral("putroom"),  QStringLiteral("dissolve"), QStringLiteral("roomcounts"),
                                                     QStringLiteral("putuser"),  QStringLiteral("putsongs"), QStringLiteral("roomgift"),
                                                     QStringLiteral("getmics"),  QStringLiteral("getusers"),
                                                     QStringLiteral("endticket"), QStringLiteral("hello"),
                                                     QStringLiteral("taketurns"), QStringLiteral("storedturns")};
        if (fromApiServer.count(cmd) && !provenByApiServer(c, line))
            return answer(500);
        if (cmd == QLatin1String("roomcounts") || cmd == QLatin1String("getusers"))
            noteArrivedLeaves(c);
        const auto leavingNoted = qScopeGuard([this] { leaving.clear(); });
        if (roomLifecycle(cmd, args, ack, answer) || apiNews(cmd, args, answer) || matchTurns(cmd, args, ack, answer))
            return;
        if (cmd == "endticket") {
            // "sessions": those that ended, comma-separated (none: the API server asks which run
            // this is); or one, as "uid", "expires" and "session".
            QStringList ended = arg("sessions").split(u',', Qt::SkipEmptyParts);
            if (!arg("uid").isEmpty())
                ended << arg("uid") + u'.' + arg("expires") + (arg("session").isEmpty() ? QString() : u'.' + arg("session"));
            if (!std::all_of(ended.begin(), ended.end(), [](const QString &e) { return LiveTicket::isSession(e); }))
                return answer(502);
            for (const QString &e : ended)
                endTicket(e);
            ack["instance"] = instance;
            return answer(0);
        }
        if (cmd == "hello") {
            ack["result"] = QJsonObject{{"instance", instance}};
            return answer(0);
        }
        if (cmd == "getmics") {   // the API server's view of a queue
            auto it = rooms.find(arg("room"));
            // A room whose fixture refuses the mic says why.
            const QJsonObject room = it == rooms.end() ? QJsonObject() : it->second.fixture;
            QJsonObject result{{"allowmic", room.value("allowmic").toString("1")},
                               {"forbidreason", room.value("forbidreason").toString()},
                               {"users", it == rooms.end() ? QJsonArray() : micsJson(it->second)}};
            ack["result"] = result;
            return answer(0);
        }
        if (cmd == "getusers") {   // the API server's view of who is in a room
            auto it = rooms.find(arg("room"));
            if (it == rooms.end())
                return answer(501);
            ack["result"] = peopleJson(it->second);
            return answer(0);
        }
        // Who logs in is who his ticket names (or an anonymous listener): a uid is never taken
        // on the client's word.
        if (cmd == "login") {
            const QString claimed = arg("uid").isEmpty() ? kAnonymous : arg("uid");
            if (!ticketGood(arg("livesig"), claimed))
                return answer(500);
            // Anybody is given an anonymous ticket, and anybody may have an account: neither
            // one ticket nor one account fills the server.
            const ConnectionPlaces::Asker asker = placeAsker(claimed);
            if (!takePlace(c, claimed, arg("livesig"), asker))
                return answer(534);
            // A connection moving to another identity leaves its room first.
            if (c.loggedIn && c.uid != claimed) {
                const QString was = c.rid;
                c.rid.clear();
                leftRoom(was);
            }
            c.promptRoom.clear();
            c.uid = claimed;
            c.ticket = arg("livesig");
            c.ticketSession = LiveTicket::sessionOf(arg("livesig"));
            c.loggedIn = true;
            c.newcomer = asker != ConnectionPlaces::Asker::Member;
            return answer(0);
        }
        if (!c.loggedIn)
            return answer(500);
        const QString rid = arg("room");
        if (cmd == "join") {
            // A person the room's password refused is at its prompt until his next join.
            c.promptRoom.clear();
            if (!ticketGood(arg("livesig"), c.uid))
                return answer(500);
            auto it = rooms.find(rid);
            if (it == rooms.end())
                return answer(501);
            RoomState &r = it->second;
            if (r.fixture.value("banned").toBool())
                return answer(533);
            if (auto kicked = r.kickedUntil.find(c.uid); kicked != r.kickedUntil.end()) {
                if (now() < kicked->second)
                    return answer(503);
                r.kickedUntil.erase(kicked);
            }
            const QString password = r.fixture.value("password").toString();
            if (!password.isEmpty() && c.uid != r.fixture.value("owner").toObject().value("uid").toString()) {
                // Guesses are counted on the connection and on the uid (an anonymous listener's
                // on his ticket and on the room's), so neither a new connection, another room
                // nor a new free ticket starts the count again.
                const Clock::time_point at = now();
                const std::vector<QString> counts = guessers(c, rid);
                // Waiting for his next guess he is still at the prompt; a connection that may
                // guess no more is not.
                const QString prompt = c.guesses.cutOff ? QString() : rid;
                if (!mayGuess(c.guesses, at) ||
                    std::any_of(counts.begin(), counts.end(), [&](const QString &k) { return !mayGuess(guessesByUid[k], at); })) {
                    c.promptRoom = prompt;
                    return answer(534);
                }
                if (arg("password") != password) {
                    guessedWrong(c.guesses, at, true);
                    bool cutOff = c.guesses.wrong == kCutOffGuesses;
                    for (const QString &k : counts) {
                        guessedWrong(guessesByUid[k], at, false);
                        cutOff = cutOff || guessesByUid[k].wrong == kCutOffGuesses;
                    }
                    if (cutOff)
                        log(c, QStringLiteral("cut off after %1 wrong passwords in a row").arg(kCutOffGuesses));
                    c.promptRoom = c.guesses.cutOff ? QString() : rid;
                    return answer(509);
                }
                c.guesses = Guesses();
                for (const QString &k : counts)
                    guessesByUid.erase(k);
            }
            // A uid already in the room holds his place for another connection; the room's
            // managers always find one, however full listeners made it, and its members find the
            // places anonymous listeners may not take.
            const bool holdsPlace = c.rid == rid || (c.uid != kAnonymous && isInRoom(rid, c.uid, c.fd));
            const int maxUsers = r.fixture.value("maxuser").toString().toInt();
            if (!holdsPlace && !manages(r, c.uid) &&
                (usersIn(rid) >= maxUsers || (c.uid == kAnonymous && listenersIn(rid) >= listenerPlaces(maxUsers))))
                return answer(514);
            const QString was = c.rid;
            c.rid = rid;
            c.name = arg("name").left(kMaxName);
            if (was != rid)
                leftRoom(was);
            ack["room"] = roomJson(r);
            // The current turn's stream addresses and how far its song is.
            const Mic *turn = r.onMic.isEmpty() ? nullptr : micOf(r, r.onMic);
            ack["rtmp"] = turn ? rtmpJson(turn->mid) : QJsonObject{{"prop", rtmpJson(QString()).value("prop")}};
            // Both count from what those present saw: the song from its start, the show from the
            // singer's media (his sound's clock), never from the mic's passing, so the count-down
            // before it is in neither.
            ack["escaped"] = msSince(r, r.songStart);
            ack["t_escaped"] = msSince(r, r.mediaStart);
            if (turn)
                ack["banzou"] = banzouJson(*turn);
            answer(0);
            QJsonObject user = userOf(c.uid);
            broadcast(c, QJsonObject{{"cmd", "join"}, {"type", "join"}, {"flag", "broadcast"}, {"uid", c.uid},
                                     {"name", user.value("name")}, {"user", user},
                                     {"room", QJsonObject{{"usercount", QString::number(usersIn(rid))}}}});
            return;
        }
        if (c.rid.isEmpty() || c.rid != rid)
            return answer(507);
        RoomState &r = rooms[rid];
        // An anonymous listener listens: what he could say or do would be nobody's.
        static const std::set<QString> bySomebody{QStringLiteral("talk"),   QStringLiteral("talkto"),    QStringLiteral("reqmic"),
                                                  QStringLiteral("cancelmic"), QStringLiteral("media"),  QStringLiteral("banzou"),
                                                  QStringLiteral("kick"),   QStringLiteral("adjustmic"), QStringLiteral("gift")};
        if (c.uid == kAnonymous && bySomebody.count(cmd))
            return answer(523);
        QJsonObject relay{{"cmd", cmd}, {"type", cmd}, {"flag", "broadcast"}, {"uid", c.uid}, {"user", userOf(c.uid)}};
        if (cmd == "leave") {
            answer(0);
            c.rid.clear();
            relay["room"] = QJsonObject{{"usercount", QString::number(usersIn(rid))}};
            c.rid = rid;
            broadcast(c, relay);
            c.rid.clear();
            leftRoom(rid);
            return;
        }
        if (cmd == "talk" || cmd == "talkto") {
            const QString text = arg("msg");
            if (text.isEmpty())
                return answer(512);
            if (text.size() > kMaxTalk) {
                ack["max"] = kMaxTalk;
                return answer(513);
            }
            const QString to = arg("touid");
            if (cmd == "talkto" && to.isEmpty())
                return answer(511);
            // A whisper nobody in the room would get is not sent.
            if (cmd == "talkto" && !isInRoom(rid, to, c.fd))
                return answer(508);
            if (!to.isEmpty())
                ack["to"] = userOf(to);
            // The sender lists his own line from this answer.
            ack["text"] = text;
            answer(0);
            relay["from"] = userOf(c.uid);
            if (!to.isEmpty())
                relay["to"] = userOf(to);
            relay["text"] = text;
            relay.remove("user");
            broadcast(c, relay, cmd == "talkto" ? to : QString());
            return;
        }
        if (cmd == "reqmic") {
            if (r.queue.size() >= 50)
                return answer(516);
            // One entry a user: he sings first, then queues again.
            if (std::any_of(r.queue.begin(), r.queue.end(), [&](const Mic &m) { return m.uid == c.uid; }))
                return answer(529);
            if (arg("bzid").size() > kMaxSongId || arg("bztime").size() > kMaxSongWord || arg("media").size() > kMaxSongWord ||
                arg("cdata").size() > kMaxSongAddress)
                return answer(502);
            Mic m{QString::number(r.nextMid++), c.uid, arg("bzid"), arg("name").left(kMaxSongText), arg("singer").left(kMaxSongText),
                  arg("bztime"), arg("media").isEmpty() ? QStringLiteral("audio") : arg("media"), arg("cdata"), c.number};
            // A song of the library comes by its id alone: the library names it.
            if (m.name.isEmpty()) {
                if (auto known = songs.find(m.bzid); known != songs.end()) {
                    m.name = known->second.name;
                    m.singer = known->second.singer;
                    m.bztime = known->second.bztime;
                }
            }
            r.queue.push_back(m);
            ack["mid"] = m.mid;
            answer(0);
            relay["banzou"] = banzouJson(m);
            relay["mid"] = m.mid;
            broadcast(c, relay);
            if (r.onMic.isEmpty())
                changeMic(r, QJsonObject(), 0);
            return;
        }
        if (cmd == "cancelmic") {
            const QString mid = arg("mid");
            auto at = std::find_if(r.queue.begin(), r.queue.end(), [&](const Mic &m) { return m.mid == mid; });
            if (at == r.queue.end())
                return answer(517);
            // Somebody else's turn or place is the room managers' to take away; a person's own
            // is given up only on the connection that asked for it, never by another device of
            // his (whose count-down, background or lost connection has nothing to give up).
            if (at->uid == c.uid ? !holds(c, *at) : !manages(r, c.uid))
                return answer(506);
            const bool wasSinging = at->uid == r.onMic;
            const int singer = at->client;
            QJsonObject down;
            if (wasSinging) {
                down = userOf(at->uid);
                down["mid"] = at->mid;
                endTurn(r, *at, down);
                r.onMic.clear();
            }
            r.queue.erase(at);
            answer(0);
            relay["action"] = arg("action");
            broadcast(c, relay);
            if (wasSinging) {
                // A singer cut by someone else is told to stop publishing (on the connection that
                // sings).
                if (singer != c.number)
                    for (auto &[fd, s] : clients)
                        if (s.number == singer && s.rid == rid)
                            sendJson(s, QJsonObject{{"cmd", "server"}, {"type", "closemic"}, {"mid", mid}});
                changeMic(r, down, arg("action").toInt(), c.uid);
            }
            return;
        }
        if (cmd == "media") {
            // Only the turn's singer says how he sings, on the connection the turn was opened on.
            const Mic *turn = r.onMic.isEmpty() ? nullptr : micOf(r, r.onMic);
            if (!turn || !holds(c, *turn))
                return answer(506);
            answer(0);
            r.mediaStart = r.songStart = now();
            r.tally.sungFrom = *r.mediaStart;
            relay["mt"] = arg("media");
            for (const Mic &m : r.queue)
                if (m.uid == c.uid)
                    relay["banzou"] = QJsonObject{{"bzid", m.bzid}, {"name", m.name}, {"singer", m.singer}, {"bztime", m.bztime}};
            broadcast(c, relay);
            return;
        }
        if (cmd == "heartbeat")
            return answer(0);
        // Gifts are announced by the API server, which sold them ("roomgift"), never by a user.
        if (cmd == "gift")
            return answer(506);
        if (cmd == "kick" && (arg("touid").isEmpty() || arg("touid") == c.uid || !mayActOn(r, c.uid, arg("touid"))))
            return answer(506);
        if (cmd == "adjustmic") {
            if (!manages(r, c.uid))
                return answer(506);
            auto at = std::find_if(r.queue.begin(), r.queue.end(), [&](const Mic &m) { return m.mid == arg("mid"); });
            if (at == r.queue.end())
                return answer(517);
            if (at->uid == r.onMic)
                return answer(528);
            // To the top of the waiting entries, just after the turn being sung.
            const Mic moved = *at;
            r.queue.erase(at);
            const bool singing = !r.queue.empty() && r.queue.front().uid == r.onMic && !r.onMic.isEmpty();
            r.queue.insert(r.queue.begin() + (singing ? 1 : 0), moved);
        }
        // A song is changed by whoever queued it. The queue and the turn hold the new song, so
        // the room hears what it is and a later joiner is told it; a singer's new song starts now.
        if (cmd == "banzou") {
            auto own = std::find_if(r.queue.begin(), r.queue.end(), [&](const Mic &m) { return m.uid == c.uid; });
            if (own == r.queue.end() || own->mid != arg("mid") || !holds(c, *own))
                return answer(506);
            if (arg("bzid").size() > kMaxSongId)
                return answer(502);
            own->bzid = arg("bzid");
            const auto known = songs.find(own->bzid);
            const Song song = known != songs.end() ? known->second : Song();
            own->name = song.name;
            own->singer = song.singer;
            own->bztime = song.bztime;
            relay["banzou"] = banzouJson(*own);
            relay["mid"] = own->mid;
            if (own->uid == r.onMic && r.mediaStart) {
                r.songStart = now();
                relay["escaped"] = QStringLiteral("0");
            }
        }
        if (cmd == "kick" || cmd == "adjustmic" || cmd == "banzou") {
            answer(0);
            if (cmd == "kick" && !arg("touid").isEmpty()) {
                // The kicked user is told to go and is out of the room, and stays out for the
                // kick's time (24 hours unless it says another).
                bool good = false;
                const qint64 seconds = arg("time").toLongLong(&good);
                // Anonymous listeners share one uid: a kick sends one away (the one the people
                // list shows) but bars none of them.
                if (arg("touid") != kAnonymous)
                    r.kickedUntil[arg("touid")] = now() + std::chrono::seconds(good && seconds > 0 ? std::min<qint64>(seconds, kMaxKick) : kDefaultKick);
                const Client *listed = arg("touid") == kAnonymous ? firstListenerIn(rid) : nullptr;
                forEach(arg("touid"), [&](Client &k) {
                    if (k.rid == rid && (!listed || &k == listed)) {
                        sendJson(k, QJsonObject{{"cmd", "server"}, {"type", "leave"}});
                        k.rid.clear();
                        k.heard = now();
                    }
                });
            }
            if (!arg("touid").isEmpty())
                relay["to"] = userOf(arg("touid"));
            broadcast(c, relay);
            if (cmd == "kick")
                leftRoom(rid);
            return;
        }
        answer(530);
    }

    void closeClient(int fd) {
        ::close(fd);
        forgetClient(fd);
    }
    // The connection on `fd` is no client any more (its room hears it left); the file is the
    // caller's to close.
    void forgetClient(int fd) {
        auto it = clients.find(fd);
        if (it == clients.end())
            return;
        const QString rid = it->second.rid;
        clients.erase(it);
        leftRoom(rid);
        changed.notify_all();
    }

    // The stranger who came first makes way for a newer connection: closed at once, so its
    // file is free for the next accept, and told the server is busy.
    bool dropOldestStranger(const QString &why) {
        Client *oldest = nullptr;
        for (auto &[fd, c] : clients)
            if (!c.loggedIn && (!oldest || c.number < oldest->number))
                oldest = &c;
        if (!oldest)
            return false;
        dropLater(*oldest, why, toastWhy(kBusyText));
        tellAndClose(*oldest);
        return true;
    }

    void acceptClients() {
        // A few a turn, so a burst of connections does not keep the members waiting.
        for (int i = 0; i < 16; ++i) {
            const int s = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (s < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                    continue;
                // Out of files or memory (said whether or not a connection waits): a waiting
                // one stays readable, so it is never left to wake the loop again at once. A
                // stranger makes way, or accepting waits.
                pollfd waiting{listenFd, POLLIN, 0};
                if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
                    return;
                if (dropOldestStranger(QStringLiteral("no file left for a newer connection")))
                    continue;
                if (!refusing)
                    std::fprintf(stderr, "sigserver: cannot accept (%s): pausing %lld ms at a time\n", std::strerror(errno),
                                 static_cast<long long>(kAcceptPause.count()));
                refusing = true;
                acceptPausedUntil = Clock::now() + kAcceptPause;
                return;
            }
            const int strangers = int(std::count_if(clients.begin(), clients.end(), [](const auto &fc) { return !fc.second.loggedIn; }));
            if (strangers >= places.strangerPlaces())
                dropOldestStranger(QStringLiteral("a newer connection came before it logged in"));
            if (int(clients.size()) >= places.total() && !dropOldestStranger(QStringLiteral("a newer connection came before it logged in"))) {
                ::close(s);
                if (!refusing)
                    std::fprintf(stderr, "sigserver: refusing connections: all %d places are taken\n", places.total());
                refusing = true;
                continue;
            }
            refusing = false;
            // Acks and pushes are short lines a user waits for: no coalescing delay.
            const int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Client c;
            c.fd = s;
            c.number = nextNumber++;
            c.came = now();
            c.heard = c.came;
            clients.emplace(s, c);
            changed.notify_all();
        }
    }

    // The API server asks who is where on a connection of its own, so nothing orders its question
    // after what the apps said on theirs: a person who left and then looked at the room list
    // would still be counted while his leave waits its turn. Before such an answer, what has
    // already arrived on the other connections of a room is looked at, not handled: one read of
    // what waits (up to kArrivedBytes a connection, as a turn of the loop would read), a
    // connection that has ended is closed, and one whose last waiting move is a whole "leave" of
    // its room is counted out of it. The answer costs a search through bytes, never the handling
    // of anybody's lines.
    static constexpr qsizetype kArrivedBytes = 1 << 16;
    void noteArrivedLeaves(const Client &asking) {
        leaving.clear();
        std::vector<char> buf(kArrivedBytes);
        std::vector<int> ended;
        for (auto &[fd, c] : clients) {
            if (&c == &asking || !c.dropReason.isEmpty() || !c.loggedIn || c.rid.isEmpty())
                continue;
            bool end = false;
            // What was handled goes first, so reading on while lines wait never grows the input.
            c.in.remove(0, c.inAt);
            c.inAt = 0;
            if (const qsizetype room = kArrivedBytes - c.in.size(); room > 0) {
                const ssize_t n = ::recv(fd, buf.data(), size_t(room), MSG_DONTWAIT);
                if (n > 0)
                    c.in.append(buf.data(), n);
                else
                    end = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            }
            // Lines it said before it ended are still handled, in the loop's turns.
            if (end && !c.lineWaiting())
                ended.push_back(fd);
            else if (end || leaveWaits(c))
                leaving.insert(fd);
        }
        for (int fd : ended)
            closeClient(fd);
    }
    // Whether the last whole "join" or "leave" line waiting in `c`'s input is a leave of its room.
    static bool leaveWaits(const Client &c) {
        const QByteArrayView waiting(c.in.constData() + c.inAt, c.in.size() - c.inAt);
        auto lastLine = [&](QByteArrayView command) -> qsizetype {
            for (qsizetype at = waiting.lastIndexOf(command); at >= 0; at = at > 0 ? waiting.lastIndexOf(command, at - 1) : -1) {
                const qsizetype after = at + command.size();
                if ((at == 0 || waiting[at - 1] == '\n') && after < waiting.size() && (waiting[after] == '&' || waiting[after] == '\n') &&
                    waiting.indexOf('\n', after) >= 0)
                    return at;
            }
            return -1;
        };
        const qsizetype leave = lastLine("cmd=leave"), join = lastLine("cmd=join");
        if (leave < 0 || leave < join)
            return false;
        const QByteArrayView line = waiting.sliced(leave, waiting.indexOf('\n', leave) - leave);
        return argOf(parseCommand(line.toByteArray()), "room") == c.rid;
    }

    void handleInput(Client &c) {
        for (int handled = 0; handled < kLinesPerTurn && c.dropReason.isEmpty(); ++handled) {
            const qsizetype end = c.in.indexOf('\n', c.inAt);
            if (end < 0)
                break;
            if (end - c.inAt > kMaxInput)
                break;
            const QByteArray line(c.in.constData() + c.inAt, end - c.inAt);
            c.inAt = end + 1;
            if (!line.isEmpty())
                handle(c, line);
        }
        if (c.inAt >= c.in.size()) {
            c.in.clear();
            c.inAt = 0;
        } else if (c.inAt > 0 && !c.lineWaiting()) {
            c.in.remove(0, c.inAt);
            c.inAt = 0;
        }
        const qsizetype end = c.in.indexOf('\n', c.inAt);
        if ((end < 0 ? c.in.size() : end) - c.inAt > kMaxInput)
            dropLater(c, QStringLiteral("a line longer than %1 bytes").arg(kMaxInput), errorWhy(kLineTooLongError));
    }

    // What `c` sent that was not handled yet: what was read, and what waits in its socket.
    static qsizetype waitingInput(const Client &c) {
        int inSocket = 0;
        if (::ioctl(c.fd, FIONREAD, &inSocket) != 0)
            inSocket = 0;
        return c.in.size() - c.inAt + inSocket;
    }

    // When `c` is cut for its silence: a stranger when its time to log in is over, a logged-in
    // connection in no room after kRoomlessSilence; never one in a room or at its password prompt.
    static std::optional<Clock::time_point> cutAt(const Client &c) {
        if (!c.loggedIn)
            return c.came + kLoginWithin;
        if (c.rid.isEmpty() && c.promptRoom.isEmpty())
            return c.heard + kRoomlessSilence;
        return std::nullopt;
    }

    // How long poll may wait: not at all while input waits to be handled, until the first
    // silent connection's time is over (on a running clock; a stopped one moves only by
    // advanceClock(), which wakes the loop), until accepting may go on, or without end.
    int pollTimeout(bool lineWaiting) {
        if (lineWaiting)
            return 0;
        std::optional<Clock::duration> wait;
        auto atMost = [&](Clock::duration d) { wait = std::min(wait.value_or(d), std::max(d, Clock::duration::zero())); };
        const Clock::time_point at = now();
        for (const auto &[fd, c] : clients)
            if (const auto cut = cutAt(c); cut && (!frozenAt || *cut <= at))
                atMost(*cut - at);
        if (acceptPausedUntil)
            atMost(*acceptPausedUntil - Clock::now());
        for (const Closing &w : closing)
            atMost(w.until - Clock::now());
        if (!wait)
            return -1;
        return int(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
    }

    void loop() {
        std::vector<pollfd> fds;
        std::vector<int> numbers;   // the client each entry of fds was for (a file number is soon reused)
        std::vector<char> buf(65536);
        for (;;) {
            fds.clear();
            numbers.clear();
            int timeout = -1;
            {
                std::lock_guard lock(mutex);
                if (!running)
                    break;
                fds.push_back({wake[0], POLLIN, 0});
                // Stalled: only a wake-up is waited for (a hung-up client would wake poll at once).
                if (!stalled) {
                    if (acceptPausedUntil && Clock::now() >= *acceptPausedUntil)
                        acceptPausedUntil.reset();
                    fds.push_back({acceptPausedUntil ? -1 : listenFd, POLLIN, 0});
                    bool lineWaiting = false;
                    for (auto &[fd, c] : clients) {
                        // A client whose lines wait is read no further until they were handled.
                        const bool waiting = c.lineWaiting();
                        lineWaiting = lineWaiting || waiting;
                        fds.push_back({fd, short((waiting ? 0 : POLLIN) | (c.unsent() == 0 ? 0 : POLLOUT)), 0});
                        numbers.push_back(c.number);
                    }
                    for (const Closing &w : closing)
                        fds.push_back({w.fd, POLLOUT, 0});
                    timeout = pollTimeout(lineWaiting);
                }
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                char drain[64];
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            std::lock_guard lock(mutex);
            if (stalled || fds.size() < 2)
                continue;
            // The connections told why they were cut, whose last line waits for their readers
            // (the entries after the clients'; none was added or taken since the poll).
            {
                std::map<int, short> writable;
                for (size_t i = 2 + numbers.size(); i < fds.size(); ++i)
                    writable.emplace(fds[i].fd, fds[i].revents);
                finishClosing(writable);
            }
            // Strangers whose time to log in is over, and logged-in connections silent in no room.
            const Clock::time_point at = now();
            for (auto &[fd, c] : clients)
                if (const auto cut = cutAt(c); cut && at >= *cut)
                    dropLater(c,
                              c.loggedIn ? QStringLiteral("silent for %1 s in no room").arg(kRoomlessSilence.count())
                                         : QStringLiteral("no login within %1 s").arg(kLoginWithin.count()),
                              toastWhy(c.loggedIn ? kSilentInNoRoomText : kNoLoginText));
            if (fds[1].revents & POLLIN)
                acceptClients();
            for (size_t i = 2; i < 2 + numbers.size(); ++i) {
                auto it = clients.find(fds[i].fd);
                if (it == clients.end() || it->second.number != numbers[i - 2])
                    continue;
                Client &c = it->second;
                bool drop = false;
                if (!c.dropReason.isEmpty())
                    continue;
                if (!c.lineWaiting() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(c.fd, buf.data(), buf.size(), 0);
                    if (n > 0)
                        c.in.append(buf.data(), n);
                    else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                        drop = true;
                }
                if (!drop)
                    handleInput(c);
                // Lines wait when it sends faster than its share is handled: a backlog past the
                // bound is not worked through.
                if (!drop && c.dropReason.isEmpty() && c.lineWaiting() && waitingInput(c) > kMaxWaitingInput)
                    dropLater(c, QStringLiteral("more than %1 bytes of input waiting").arg(kMaxWaitingInput), errorWhy(kTooManyLinesError));
                if (!c.dropReason.isEmpty())
                    continue;
                if (!drop && c.unsent() > 0 && (fds[i].revents & POLLOUT)) {
                    const qsizetype piece = pieceBytes > 0 ? std::min<qsizetype>(pieceBytes, c.unsent()) : c.unsent();
                    const ssize_t n = ::send(c.fd, c.out.constData() + c.outSent, size_t(piece), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0)
                        c.outSent += n;
                    else if (n < 0 && errno != EAGAIN && errno != EINTR)
                        drop = true;
                    // What went is let go of all at once, not a few bytes at a time off the front
                    // of a long queue.
                    if (c.outSent == c.out.size()) {
                        c.out.clear();
                        c.outSent = 0;
                    } else if (c.outSent > (1 << 16) && c.outSent > c.out.size() / 2) {
                        c.out.remove(0, c.outSent);
                        c.outSent = 0;
                    }
                }
                if (!drop && c.closeAfterWrite && c.unsent() == 0)
                    drop = true;
                if (drop)
                    closeClient(c.fd);
            }
            // Clients whose output outgrew its bound while others were served, and the ones cut:
            // each is told why as it goes.
            std::vector<int> doomed;
            for (const auto &[fd, c] : clients)
                if (!c.dropReason.isEmpty())
                    doomed.push_back(fd);
            for (int fd : doomed)
                if (auto it = clients.find(fd); it != clients.end())
                    tellAndClose(it->second);
        }
    }
};

SigServer::SigServer(const QJsonObject &fixture) : d(std::make_unique<Impl>()) {
    // A server given no key has one of its own that nobody else knows (its owner reads it with
    // livesig()): there is no key everybody could know to make tickets and link proofs with.
    d->livesig = fixture.value("livesig").toString();
    if (d->livesig.isEmpty())
        d->livesig = QString::number(QRandomGenerator::system()->generate64(), 36) + QString::number(QRandomGenerator::system()->generate64(), 36);
    d->users = fixture.value("users").toObject();
    for (const QString &uid : d->users.keys())
        d->fixtureAccounts.insert(uid);
    for (const QJsonValue &v : fixture.value("rooms").toArray()) {
        const QJsonObject r = v.toObject();
        d->rooms[r.value("rid").toString()].fixture = r;
        d->fixtureAccounts.insert(r.value("owner").toObject().value("uid").toString());
        if (!r.value("family_owner").toString().isEmpty())
            d->fixtureAccounts.insert(r.value("family_owner").toString());
        for (const char *named : {"admins", "members"})
            for (const QJsonValue &uid : r.value(QLatin1String(named)).toArray())
                d->fixtureAccounts.insert(uid.toString());
    }
    d->fixtureAccounts.erase(QString());
}

SigServer::~SigServer() { stop(); }

QJsonObject SigServer::loadFixture(const QString &path, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return QJsonObject();
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &e);
    if (error)
        *error = doc.isObject() ? QString() : e.errorString();
    return doc.object();
}

QString SigServer::defaultFixturePath() { return QString::fromUtf8(SV_SIGSERVER_FIXTURE); }

bool SigServer::start(int port, const QString &host) {
    std::lock_guard lock(d->mutex);
    if (d->running)
        return false;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Every connection's socket buffers are bounded from its start (see kSocketBuffer).
    for (const int option : {SO_RCVBUF, SO_SNDBUF})
        ::setsockopt(s, SOL_SOCKET, option, &kSocketBuffer, sizeof kSocketBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr) != 1 ||
        ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 64) != 0 ||
        ::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(s);
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    d->port = ntohs(a.sin_port);
    d->listenFd = s;
    d->places.sizeFromFileLimit();
    d->running = true;
    d->thread = std::thread([this] { d->loop(); });
    return true;
}

void SigServer::stop() {
    {
        std::lock_guard lock(d->mutex);
        if (!d->running)
            return;
        d->running = false;
        d->wakeUp();
    }
    d->thread.join();
    std::lock_guard lock(d->mutex);
    for (auto &[fd, c] : d->clients)
        ::close(fd);
    d->clients.clear();
    for (const Impl::Closing &w : d->closing)
        ::close(w.fd);
    d->closing.clear();
    ::close(d->listenFd);
    d->listenFd = -1;
    for (int &w : d->wake) {
        ::close(w);
        w = -1;
    }
    d->port = 0;
}

int SigServer::port() const {
    std::lock_guard lock(d->mutex);
    return d->port;
}

QString SigServer::livesig() const {
    std::lock_guard lock(d->mutex);
    return d->livesig;
}

void SigServer::setLivesig(const QString &key) {
    std::lock_guard lock(d->mutex);
    d->livesig = key;
}

void SigServer::setApiSig(const QString &sig) {
    std::lock_guard lock(d->mutex);
    d->apisig = sig;
}

bool SigServer::setTurnsFile(const QString &path, QString *error) {
    std::lock_guard lock(d->mutex);
    return d->finishedTurns.open(path, error);
}

void SigServer::setRtmpBase(const QString &url) {
    std::lock_guard lock(d->mutex);
    d->rtmpBase = url;
}

QList<SigServer::Line> SigServer::lines() const {
    // A copy that shares no data with the server's list: the server thread appends to it (and
    // so detaches it) while the caller reads, and the thread checker cannot see through Qt's
    // uninstrumented reference counts.
    std::lock_guard lock(d->mutex);
    QList<Line> copy;
    copy.reserve(qsizetype(d->lines.size()));
    for (const Line &l : d->lines)
        copy.append(Line{l.client, QString(l.uid.constData(), l.uid.size()), QByteArray(l.text.constData(), l.text.size())});
    return copy;
}

bool SigServer::waitForLines(int count, const QString &cmd, double seconds) const {
    std::unique_lock lock(d->mutex);
    const QByteArray prefix = "cmd=" + cmd.toUtf8() + '&';
    const QByteArray whole = prefix.chopped(1);
    // Each wake-up looks only at the lines that came since the last one.
    int n = 0;
    qint64 next = d->linesDropped;
    return d->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        const qint64 end = d->linesDropped + qint64(d->lines.size());
        for (qint64 seq = std::max(next, d->linesDropped); seq < end; ++seq) {
            const QByteArray &text = d->lines[size_t(seq - d->linesDropped)].text;
            n += cmd.isEmpty() || text.startsWith(prefix) || text == whole ? 1 : 0;
        }
        next = end;
        return n >= count;
    });
}

int SigServer::clientCount() const {
    std::lock_guard lock(d->mutex);
    return int(d->clients.size());
}

void SigServer::withholdAck(const QString &cmd, bool on) {
    std::lock_guard lock(d->mutex);
    if (on)
        d->withheld.insert(cmd);
    else
        d->withheld.erase(cmd);
}

void SigServer::setSplitWrites(int pieceBytes) {
    std::lock_guard lock(d->mutex);
    d->pieceBytes = std::max(0, pieceBytes);
}

void SigServer::sendRaw(const QByteArray &bytes, const QString &uid) {
    std::lock_guard lock(d->mutex);
    d->forEach(uid, [&](Impl::Client &c) { d->queueBytes(c, bytes); });
    d->wakeUp();
}

void SigServer::push(const QString &type, const QJsonObject &fields, const QString &uid) {
    QJsonObject o = fields;
    o["cmd"] = "server";
    o["type"] = type;
    std::lock_guard lock(d->mutex);
    d->forEach(uid, [&](Impl::Client &c) { d->sendJson(c, o); });
    d->wakeUp();
}

void SigServer::closeMidLine(const QByteArray &line, const QString &uid) {
    std::lock_guard lock(d->mutex);
    d->forEach(uid, [&](Impl::Client &c) {
        d->queueBytes(c, line.left(line.size() / 2));
        c.closeAfterWrite = true;
    });
    d->wakeUp();
}

void SigServer::closeClients(const QString &uid) {
    std::lock_guard lock(d->mutex);
    d->forEach(uid, [&](Impl::Client &c) { c.closeAfterWrite = true; });
    d->wakeUp();
}

void SigServer::setStalled(bool on) {
    std::lock_guard lock(d->mutex);
    d->stalled = on;
    d->wakeUp();
}

void SigServer::freezeClock() {
    std::lock_guard lock(d->mutex);
    d->frozenAt = Impl::Clock::now();
}

void SigServer::advanceClock(double seconds) {
    std::lock_guard lock(d->mutex);
    d->skew += std::chrono::duration_cast<Impl::Clock::duration>(std::chrono::duration<double>(seconds));
    d->wakeUp();   // strangers whose time to log in is now over go
}

}  // namespace sv::sig
