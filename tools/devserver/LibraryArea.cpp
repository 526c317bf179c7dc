#include "LibraryArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "SongImporter.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <mutex>

#ifndef SV_DEVSERVER_SEED
#define SV_DEVSERVER_SEED ""
#endif

namespace sv::dev {
namespace {

using Request = DevServer::Request;
using Reply = DevServer::Reply;
using namespace api;

constexpr qint64 kFirstBzid = 20000;
constexpr int kBoardSongs = 20;
constexpr int kMaxQuery = 200;   // characters of a search text
// The one accompaniment of the fixtures' own whose words they hold (月亮代表我的心).
constexpr qint64 kFixtureLyricBzid = 123;

// No words for a song: an empty or unknown id never gets another song's.
DevServer::Reply noLyric() {
    DevServer::Reply missing = apiError(404, QStringLiteral("没有歌词"));
    missing.status = 404;
    return missing;
}

// Characters read more than one way, with the first letters of their readings: a song is found
// by the initials of every reading (远方乐队 by "yfyd" as well as "yfld").
const QHash<QChar, QString> &readingLetters() {
    static const QHash<QChar, QString> letters{
        {u'乐', "ly"}, {u'行', "xh"}, {u'长', "cz"}, {u'重', "zc"}, {u'会', "hk"}, {u'朝', "zc"}, {u'调', "td"},
        {u'单', "dsc"}, {u'省', "sx"}, {u'传', "cz"}, {u'降', "jx"}, {u'藏', "cz"}, {u'弹', "td"}, {u'便', "bp"},
        {u'率', "ls"}, {u'曾', "cz"}, {u'解', "jx"}, {u'沈', "sc"}, {u'查', "cz"}, {u'区', "qo"}, {u'仇', "cq"},
        {u'车', "cj"}, {u'参', "cs"}, {u'系', "xj"}, {u'给', "gj"}, {u'合', "hg"}, {u'家', "jg"}, {u'种', "zc"},
        {u'强', "qj"}, {u'厦', "xs"}, {u'校', "xj"}, {u'秘', "mb"}, {u'番', "fp"}, {u'宿', "sx"}, {u'奇', "qj"},
        {u'尾', "wy"}, {u'识', "sz"},
    };
    return letters;
}

// At most this many spellings of one text: a name of many such characters is found by the
// first ones' readings, not by every combination.
constexpr int kMaxSpellings = 16;

// The first letters of a text's pinyin ("夏夜的风" is "xydf"), as the search box's "首字母" hint
// promises: each Chinese character by the pinyin order of the Chinese collation, against the
// first character of each initial's run, and by the other readings it has; letters and digits
// stay, the rest is left out. One spelling per combination of readings.
QStringList pinyinInitials(const QString &text) {
    static const struct { const char *first; char letter; } kRuns[] = {
        {"阿", 'a'}, {"八", 'b'}, {"嚓", 'c'}, {"哒", 'd'}, {"妸", 'e'}, {"发", 'f'}, {"旮", 'g'}, {"哈", 'h'},
        {"丌", 'j'}, {"咔", 'k'}, {"垃", 'l'}, {"妈", 'm'}, {"拏", 'n'}, {"噢", 'o'}, {"妑", 'p'}, {"七", 'q'},
        {"呥", 'r'}, {"仨", 's'}, {"他", 't'}, {"屲", 'w'}, {"夕", 'x'}, {"丫", 'y'}, {"帀", 'z'}};
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    static std::mutex mutex;   // a collator is not to be shared between threads unguarded
    std::lock_guard lock(mutex);
    QStringList out{QString()};
    auto append = [&](const QString &letters) {
        QStringList next;
        for (const QString &spelling : out)
            for (const QChar letter : letters)
                if (next.size() < kMaxSpellings)
                    next << spelling + letter;
        // The first spelling is every character's first reading: always kept.
        out = next;
    };
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            if (c.isLetterOrNumber())
                append(QString(c.toLower()));
            continue;
        }
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF)
            continue;
        char letter = 0;
        for (const auto &run : kRuns) {
            if (collator.compare(QString(c), QString::fromUtf8(run.first)) < 0)
                break;
            letter = run.letter;
        }
        QString letters = letter ? QString(QLatin1Char(letter)) : QString();
        for (const QChar other : readingLetters().value(c))
            if (!letters.contains(other))
                letters += other;
        if (!letters.isEmpty())
            append(letters);
    }
    out.removeDuplicates();
    return out;
}

// What a song is found by: its name and singer, and the first letters of both.
QString searchText(const QString &name, const QString &singer) {
    return (QStringList{name, singer} + pinyinInitials(name) + pinyinInitials(singer)).join(u'\n').toLower();
}

const char kLibrarySchema[] = R"(
CREATE TABLE IF NOT EXISTS library_songs(
  bzid INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, category TEXT NOT NULL, name TEXT NOT NULL,
  singer TEXT NOT NULL, format TEXT NOT NULL, size INTEGER NOT NULL, duration_ms INTEGER NOT NULL,
  modified INTEGER NOT NULL, lyric TEXT NOT NULL DEFAULT '', word_timed INTEGER NOT NULL DEFAULT 0,
  cover TEXT NOT NULL DEFAULT '', added INTEGER NOT NULL,
  search TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS library_songs_category ON library_songs(category);
CREATE INDEX IF NOT EXISTS works_bzid ON works(bzid);
)";

// The columns every song reply reads, in the order of songObject.
const char kSongColumns[] =
    "SELECT l.bzid, l.name, l.singer, l.format, l.size, l.duration_ms, l.word_timed, length(l.lyric) > 0,"
    " (SELECT COUNT(*) FROM works w WHERE w.bzid = CAST(l.bzid AS TEXT)), l.category"
    " FROM library_songs l";
const char kSingCount[] = "(SELECT COUNT(*) FROM works w WHERE w.bzid = CAST(l.bzid AS TEXT))";

QByteArray imageType(const QString &path) {
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "image/png" : "image/jpeg";
}

QByteArray audioType(const QString &format) {
    if (format == QLatin1String("mp3"))
        return "audio/mpeg";
    if (format == QLatin1String("m4a") || format == QLatin1String("mp4"))
        return "audio/mp4";
    if (format == QLatin1String("aac"))
        return "audio/aac";
    return "application/octet-stream";
}

QString encoded(const QString &s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// "rn": results per page (20 when absent or 0, at most 100); "pn": the page, counted from 0.
int resultsPerPage(const Request &r) {
    const int rn = requestParam(r, "rn").toInt();
    return rn < 1 ? 20 : std::min(rn, 100);
}

int pageFrom0(const Request &r) {
    return std::clamp(requestParam(r, "pn").toInt(), 0, 100000);
}

}  // namespace

struct LibraryArea::Impl {
    ApiContext &c;
    QString pictures;
    std::mutex importMutex;
    mutable std::mutex dirMutex;
    QString libraryDir;   // the folder of the last import

    Impl(ApiContext &context, QString picturesDir) : c(context), pictures(std::move(picturesDir)) {}

    QJsonObject songObject(const QString &origin, const DevDatabase::Row &row) const {
        const QString bzid = cellText(row[0]);
        const QString cover = origin + QStringLiteral("/library/cover/%1.jpg").arg(bzid);
        QJsonObject o{{"bzid", bzid},
                      {"name", cellText(row[1])},
                      {"singer", cellText(row[2])},
                      {"type", cellText(row[3])},
                      {"size", cellText(row[4])},
                      {"duration", cellText(row[5])},
                      {"fullpath", origin + QStringLiteral("/library/audio/%1.%2").arg(bzid, cellText(row[3]))},
                      {"hash", QStringLiteral("bz") + bzid},
                      {"singerpic", cover},
                      {"singerpic_big", cover},
                      {"singerpic_small", cover},
                      {"sing_count", cellText(row[8])},
                      {"category", cellText(row[9])}};
        if (row[7].toBool()) {
            const bool lrcx = row[6].toBool();
            o["fulllrcpath"] = origin + QStringLiteral("/library/lyric/%1.%2").arg(bzid, lrcx ? "lrcx" : "lrc");
            // "0" marks the word-timed lyric, which the song rows show with a badge.
            o["lrctype"] = lrcx ? "0" : "1";
        } else {
            o["fulllrcpath"] = "";
            o["lrctype"] = "";
        }
        return o;
    }

    // A page of the songs matching `where` (a fixed condition on "l", `params` bound), in the
    // channel shape: {"hitinfo": {"hit", "rn", "pn"}, "songs": [...]}.
    QJsonObject songPage(const Request &r, const char *where, QVariantList params, const char *order) {
        const int rn = resultsPerPage(r);
        const int pn = pageFrom0(r);
        const QByteArray condition = QByteArray(" WHERE ") + where;
        QVariantList pageParams = params;
        pageParams << rn << qint64(pn) * rn;
        // One pass: the page's rows carry the number of all matches.
        const auto rows = c.db.query((QByteArray(kSongColumns).replace(" FROM library_songs l", ", COUNT(*) OVER ()"
                                                                                               " FROM library_songs l") +
                                      condition + " ORDER BY " + order + " LIMIT ? OFFSET ?")
                                         .constData(),
                                     pageParams);
        qint64 total = rows.isEmpty() ? 0 : rows.front().last().toLongLong();
        if (rows.isEmpty() && pn > 0)   // past the end: the count still tells how many there are
            total = c.db.value((QByteArray("SELECT COUNT(*) FROM library_songs l") + condition).constData(), params)
                        .toLongLong();
        const QString origin = serverOrigin(r);
        QJsonArray songs;
        for (const auto &row : rows)
            songs.append(songObject(origin, row));
        return QJsonObject{
            {"hitinfo", QJsonObject{{"hit", QString::number(total)}, {"rn", QString::number(rn)}, {"pn", QString::number(pn)}}},
            {"songs", songs}};
    }

    // The hot list, a category's list ("key") or the newest songs ("order=new").
    QJsonObject songList(const Request &r) {
        const QString key = requestParam(r, "key");
        const bool newest = requestParam(r, "order") == QLatin1String("new");
        const QByteArray order = newest ? QByteArray("l.added DESC, l.bzid DESC")
                                        : QByteArray(kSingCount) + " DESC, l.bzid";
        if (!key.isEmpty() && key.size() <= kMaxQuery)
            return songPage(r, "l.category = ?", {key}, order.constData());
        return songPage(r, "1", {}, order.constData());
    }

    std::optional<Reply> search(const Request &r, const char *field, bool singersOnly) {
        const QString text = requestParam(r, field).trimmed();
        if (text.size() > kMaxQuery)
            return badParameters();
        // Nothing asked, nothing found: an empty page, as for a text no song holds.
        QJsonObject page = text.isEmpty() ? songPage(r, "0", {}, "l.bzid")
                           : singersOnly
                               ? songPage(r, "instr(lower(l.singer), lower(?)) > 0", {text}, "l.singer, l.name, l.bzid")
                               : songPage(r, "instr(l.search, ?) > 0", {text.toLower()}, "l.name, l.bzid");
        Reply reply;
        reply.body = compactJson(page);
        return reply;
    }

    std::optional<Reply> searchAll(const Request &r) {
        // The search tab's typed search sends its text as "query", the search-all list as "all".
        QString text = requestParam(r, "all").trimmed();
        if (text.isEmpty())
            text = requestParam(r, "query").trimmed();
        if (text.size() > kMaxQuery)
            return badParameters();
        const QJsonObject songs =
            songPage(r, "? <> '' AND instr(l.search, ?) > 0", {text, text.toLower()}, "l.name, l.bzid");
        QJsonArray singers;
        const QString origin = serverOrigin(r);
        for (const auto &row : c.db.query("SELECT singer, MIN(bzid) FROM library_songs WHERE ? <> ''"
                                          " AND instr(lower(singer), lower(?)) > 0 GROUP BY singer ORDER BY singer LIMIT 20",
                                          {text, text}))
            singers.append(QJsonObject{{"name", cellText(row[0])},
                                       {"id", cellText(row[1])},
                                       {"pic", origin + QStringLiteral("/library/cover/%1.jpg").arg(cellText(row[1]))}});
        Reply reply;
        reply.body = compactJson(QJsonObject{{"song", songs}, {"singer", QJsonObject{{"singer", singers}}}});
        return reply;
    }

    QJsonObject listItem(const QString &title, const QString &url, const QString &image) const {
        return QJsonObject{{"title", title}, {"url", url}, {"image", image}, {"data_type", 5}, {"access_type", 2}};
    }

    // The studio board: banners (type "adv"), categories (type "square") and the most sung songs
    // as a channel ("square_item" of data type 5).
    Reply board(const Request &r) {
        const QString origin = serverOrigin(r);
        const QString list = origin + QStringLiteral("/api/content/hot/banzou");
        QJsonArray categories;
        QString firstCategory;
        for (const auto &row : c.db.query("SELECT category, MIN(bzid) FROM library_songs GROUP BY category ORDER BY category")) {
            const QString name = cellText(row[0]);
            if (firstCategory.isEmpty())
                firstCategory = name;
            categories.append(listItem(name.isEmpty() ? QStringLiteral("其他") : name,
                                       list + QStringLiteral("?key=") + encoded(name),
                                       origin + QStringLiteral("/library/category/%1.jpg").arg(cellText(row[1]))));
        }
        const QString hotCover = origin + QStringLiteral("/static/banners/hot.jpg");
        const QString newCover = origin + QStringLiteral("/static/banners/new.jpg");
        categories.append(listItem(QStringLiteral("热门"), list, hotCover));
        categories.append(listItem(QStringLiteral("新歌"), list + QStringLiteral("?order=new"), newCover));
        QJsonArray banners{listItem(QStringLiteral("热门伴奏"), list, origin + QStringLiteral("/static/banners/banner1.jpg")),
                           listItem(QStringLiteral("新歌上架"), list + QStringLiteral("?order=new"),
                                    origin + QStringLiteral("/static/banners/banner2.jpg"))};
        if (!firstCategory.isEmpty())
            banners.append(listItem(firstCategory, list + QStringLiteral("?key=") + encoded(firstCategory),
                                    origin + QStringLiteral("/static/banners/banner3.jpg")));
        Request firstPage = r;
        firstPage.query = {{QStringLiteral("rn"), QString::number(kBoardSongs)}, {QStringLiteral("pn"), QStringLiteral("0")}};
        firstPage.form.clear();
        QJsonObject songs = songList(firstPage);
        songs["title"] = QStringLiteral("推荐伴奏");
        const QJsonArray items{
            QJsonObject{{"type", "adv"}, {"title", "推荐"}, {"items", banners}},
            QJsonObject{{"type", "square"}, {"title", "分类"}, {"items", categories}},
            QJsonObject{{"type", "square_item"}, {"data_type", 5}, {"title", "推荐伴奏"}, {"url", list}, {"access_type", 2},
                        {"result", songs}}};
        Reply reply;
        reply.body = compactJson(QJsonObject{{"tag", "1"}, {"items", items}});
        return reply;
    }

    DevDatabase::Row songRow(qint64 bzid) {
        const auto rows = c.db.query((QByteArray(kSongColumns) + " WHERE l.bzid = ?").constData(), {bzid});
        return rows.isEmpty() ? DevDatabase::Row() : rows.front();
    }

    // The picture of a song: its cover, else the generated default.
    Reply picture(qint64 bzid) {
        QString path = cellText(c.db.value("SELECT cover FROM library_songs WHERE bzid = ?", {bzid}));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            path = pictures + QStringLiteral("/covers/default.jpg");
        if (auto sent = DevServer::fileReplyAt(path, imageType(path)))
            return *sent;
        return apiError(404, QStringLiteral("没有图片"));
    }

    // A category's picture: "cover.jpg" (or ".png") in its folder, else the cover of its song
    // `bzid`.
    Reply categoryPicture(qint64 bzid) {
        const QVariant category = c.db.value("SELECT category FROM library_songs WHERE bzid = ?", {bzid});
        QString dir;
        {
            std::lock_guard lock(dirMutex);
            dir = libraryDir;
        }
        // The category is a folder name the import read, never a path of the request's own.
        if (!category.isNull() && !dir.isEmpty() && !cellText(category).isEmpty())
            for (const char *name : {"cover.jpg", "cover.png"}) {
                const QString path = dir + u'/' + cellText(category) + u'/' + QLatin1String(name);
                if (auto sent = DevServer::fileReplyAt(path, imageType(path)))
                    return *sent;
            }
        return picture(bzid);
    }

    std::optional<Reply> file(const Request &r) {
        // "/library/<kind>/<bzid>.<ext>"
        static const QRegularExpression pattern(
            QStringLiteral("^/library/(audio|lyric|cover|category)/([0-9]{1,12})\\.[a-z0-9]{1,5}$"));
        const auto m = pattern.match(r.path);
        if (!m.hasMatch())
            return std::nullopt;
        const qint64 bzid = m.captured(2).toLongLong();
        const QString kind = m.captured(1);
        if (kind == QLatin1String("cover"))
            return picture(bzid);
        if (kind == QLatin1String("category"))
            return categoryPicture(bzid);
        if (kind == QLatin1String("lyric"))
            return lyric(bzid);
        const auto rows = c.db.query("SELECT path, format FROM library_songs WHERE bzid = ?", {bzid});
        if (rows.isEmpty())
            return std::nullopt;
        if (auto sent = DevServer::fileReplyAt(cellText(rows.front()[0]), audioType(cellText(rows.front()[1]))))
            return sent;
        return apiError(118, QStringLiteral("伴奏文件不存在"));
    }

    // The song's own lyric text; the fixtures answer for their song with words, and any other
    // song (outside the library or without a lyric) has none.
    std::optional<Reply> lyric(qint64 bzid) {
        const auto rows = c.db.query("SELECT lyric FROM library_songs WHERE bzid = ?", {bzid});
        if (rows.isEmpty() && bzid == kFixtureLyricBzid)
            return std::nullopt;
        if (rows.isEmpty() || cellText(rows.front()[0]).isEmpty())
            return noLyric();
        return DevServer::fileReply(cellText(rows.front()[0]).toUtf8(), "text/plain; charset=utf-8");
    }

    // A generated picture under "/static/".
    std::optional<Reply> staticPicture(const Request &r) const {
        if (!r.path.startsWith(QLatin1String("/static/")))
            return std::nullopt;
        return pictureFile(pictures, r.path.mid(8));
    }
};

LibraryArea::LibraryArea(ApiContext &context, QString picturesDir)
    : d(std::make_shared<Impl>(context, std::move(picturesDir))) {}

const char *LibraryArea::schema() const {
    return kLibrarySchema;
}

QString LibraryArea::defaultSeedDir() {
    const QString dir = QString::fromUtf8(SV_DEVSERVER_SEED);
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

void LibraryArea::install(const Register &on) {
    std::shared_ptr<Impl> s = d;
    on("content.search.song", [s](const Request &r, qint64) -> std::optional<Reply> { return s->search(r, "song", false); });
    on("content.search.singer", [s](const Request &r, qint64) -> std::optional<Reply> { return s->search(r, "query", true); });
    on("content.search.search_all", [s](const Request &r, qint64) -> std::optional<Reply> { return s->searchAll(r); });
    on("content.hot.banzou", [s](const Request &r, qint64) {
        Reply reply;
        reply.body = compactJson(s->songList(r));
        return reply;
    });
    on("content.category.aod_yq", [s](const Request &r, qint64) { return s->board(r); });
    // The room's song request board offers the same library.
    on("content.category.aod_live", [s](const Request &r, qint64) { return s->board(r); });
    on("content.common.banzou_detail", [s](const Request &r, qint64) -> std::optional<Reply> {
        const DevDatabase::Row row = s->songRow(requestId(r, "bzid"));
        if (row.isEmpty())
            return std::nullopt;   // the fixtures' own accompaniments
        return okReply(s->songObject(serverOrigin(r), row));
    });
    on("content.url.netlyric", [s](const Request &r, qint64) -> std::optional<Reply> {
        const qint64 bzid = requestId(r, "bzid");
        const DevDatabase::Row row = s->songRow(bzid);
        if (row.isEmpty())
            return bzid == kFixtureLyricBzid ? std::nullopt : std::optional(noLyric());
        const QJsonObject song = s->songObject(serverOrigin(r), row);
        return okReply(QJsonObject{{"bzid", song.value("bzid")}, {"lrcpath", song.value("fulllrcpath")}});
    });
    // The lyric of a song by its id (what a room shows for another singer's song): a library
    // song's own words, the fixtures' song's, or none.
    on("content.url.lyric", [s](const Request &r, qint64) { return s->lyric(requestId(r, "bzid")); });
    auto picture = [s](const Request &r, qint64) { return s->picture(requestId(r, "bzid")); };
    on("content.url.songpic", picture);
    on("content.url.singerpic", picture);
}

std::optional<DevServer::Reply> LibraryArea::answerPath(const DevServer::Request &r, qint64) {
    if (r.path.startsWith(QLatin1String("/library/")))
        return d->file(r);
    return d->staticPicture(r);
}

int LibraryArea::importFolder(const QString &dir, const std::function<void(const QString &)> &warn) {
    std::lock_guard importLock(d->importMutex);
    SongImporter importer(warn);
    if (!QFileInfo(dir).isDir()) {
        if (warn)
            warn(QStringLiteral("library: no folder at %1").arg(dir));
        return -1;
    }
    const std::vector<SongImporter::Song> songs = importer.scan(dir);
    DevDatabase &db = d->c.db;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const bool ok = db.transaction([&] {
        db.run("CREATE TEMP TABLE IF NOT EXISTS library_seen(path TEXT PRIMARY KEY)");
        db.run("DELETE FROM library_seen");
        qint64 next = std::max(kFirstBzid, db.value("SELECT MAX(bzid) FROM library_songs").toLongLong()) + 1;
        for (const SongImporter::Song &s : songs) {
            const QVariant known = db.value("SELECT bzid FROM library_songs WHERE path = ?", {s.path});
            const qint64 bzid = known.isNull() ? next++ : known.toLongLong();
            // A new song is "new" from now on; a known one keeps the time it came.
            if (!db.run("INSERT INTO library_songs(bzid, path, category, name, singer, format, size, duration_ms,"
                        " modified, lyric, word_timed, cover, added, search) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                        " ON CONFLICT(bzid) DO UPDATE SET category = excluded.category, name = excluded.name,"
                        " singer = excluded.singer, format = excluded.format, size = excluded.size,"
                        " duration_ms = excluded.duration_ms, modified = excluded.modified, lyric = excluded.lyric,"
                        " word_timed = excluded.word_timed, cover = excluded.cover, search = excluded.search",
                        {bzid, s.path, s.category, s.name, s.singer, s.format, s.size, s.durationMs, s.modified,
                         s.lyric.isNull() ? QString("") : s.lyric, s.wordTimed ? 1 : 0, s.cover, now,
                         searchText(s.name, s.singer)}) ||
                !db.run("INSERT OR IGNORE INTO library_seen(path) VALUES(?)", {s.path}) ||
                !db.run("INSERT OR REPLACE INTO songs(bzid, name, artist) VALUES(?, ?, ?)",
                        {QString::number(bzid), s.name, s.singer}))
                return false;
        }
        return db.run("DELETE FROM library_songs WHERE path NOT IN (SELECT path FROM library_seen)");
    });
    if (!ok) {
        if (warn)
            warn(QStringLiteral("library: the database refused the import of %1: %2").arg(dir, db.lastError()));
        return -1;
    }
    {
        std::lock_guard lock(d->dirMutex);
        d->libraryDir = QDir(dir).absolutePath();
    }
    return int(songs.size());
}

}  // namespace sv::dev
