// The song library of the local server, read through the app's own models: a folder of
// accompaniments (with broken files among them) is imported, search finds its songs by name and
// singer, the studio board has its three kinds of blocks, a song downloads and its lyric parses
// with the app's lyric reader, and chorus takes posted on an invitation count on it. Every
// picture address the fixture replies and the library's replies name answers with an image, and
// the lobby's rooms are the signalling server's.

#include "ApiStateFixture.h"

#include "CLyricParser.h"
#include "Channel.h"
#include "SongSearchIndex.h"
#include "Files.h"
#include "ModelSession.h"
#include "RunProgram.h"
#include "Song.h"
#include "SongImporter.h"
#include "SquareV3.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <unistd.h>

namespace sv::dev::test {
namespace {

// A short tone with optional tags, made by ffmpeg.
void makeAudio(const QString &path, double seconds, const QString &title = {}, const QString &artist = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(seconds)};
    if (!title.isEmpty())
        args << "-metadata" << QStringLiteral("title=") + title << "-metadata" << QStringLiteral("artist=") + artist;
    args << "-c:a" << "libmp3lame" << "-b:a" << "32k" << path;
    ASSERT_EQ(sv::test::runProgram(QStringLiteral("ffmpeg"), args), 0) << path.toStdString();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kLrcx = "[ti:x]\n[00:00.50]<0,300>一<300,300>起\n[00:01.20]<0,400>唱<400,300>歌\n";

// Three good songs and every kind of file the importer must pass over.
QString makeFolder() {
    const QString root = sv::test::tempDir() + QStringLiteral("/library");
    makeAudio(root + QStringLiteral("/民谣/晨光 - 清晨的小路.mp3"), 2.0);
    writeBytes(root + QStringLiteral("/民谣/晨光 - 清晨的小路.lrcx"), kLrcx);
    makeAudio(root + QStringLiteral("/流行/track01.mp3"), 3.0, QStringLiteral("星河之下"), QStringLiteral("Aurora Band"));
    // A lyric in GB18030 is turned into UTF-8.
    QStringEncoder gb("GB18030");
    writeBytes(root + QStringLiteral("/流行/track01.lrc"), gb(QStringLiteral("[00:00.50]星河之下\n[00:01.50]我们一起唱\n")));
    makeAudio(root + QStringLiteral("/单曲 - 没有歌词.mp3"), 1.5);
    // A broken lyric: the song stays, without lyrics.
    writeBytes(root + QStringLiteral("/单曲 - 没有歌词.lrcx"), "no time tags here\n[ar:nobody]\n");
    writeBytes(root + QStringLiteral("/流行/坏文件 - 不是音频.mp3"), QByteArray("this is text, not audio\n").repeated(50));
    writeBytes(root + QStringLiteral("/流行/空文件.mp3"), QByteArray());
    writeBytes(root + QStringLiteral("/readme.txt"), "a note");
    // A name that is not UTF-8, and a link that leads back up (a loop).
    writeBytes(root + QStringLiteral("/bad-name-placeholder"), "x");
    const QByteArray badName = QFile::encodeName(root) + "/\xff\xfe-name.mp3";
    EXPECT_EQ(::rename(QFile::encodeName(root + QStringLiteral("/bad-name-placeholder")).constData(), badName.constData()), 0);
    EXPECT_EQ(::symlink("..", QFile::encodeName(root + QStringLiteral("/民谣/loop")).constData()), 0);
    return root;
}

class LibraryTest : public ApiStateFixture {
protected:
    std::shared_ptr<Channel> search(int type, const QString &key) {
        auto channel = ModelFactory::make<Channel>();
        channel->type = type;
        channel->key = key;
        channel->refresh();
        EXPECT_EQ(waitDone(*channel), 3) << key.toStdString();
        return channel;
    }

    std::shared_ptr<Channel> list(const QString &url) {
        auto channel = ModelFactory::make<Channel>();
        channel->initWithURLAndTitle(url, QString());
        channel->type = 5;
        channel->refresh();
        EXPECT_EQ(waitDone(*channel), 3) << url.toStdString();
        return channel;
    }

    static QStringList names(const std::vector<Channel::SongPtr> &songs) {
        QStringList out;
        for (const auto &s : songs)
            out << s->name();
        return out;
    }

    // GET of an address the server handed out (any port the fixture named becomes ours).
    httplib::Result get(const QString &address) {
        const QUrl url(address.startsWith(u'/') ? server->baseUrl() + address : address);
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(20, 0);
        return c.Get(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    }
};

TEST_F(LibraryTest, ImporterSaysWhichFilesItSkipsAndWhy) {
    const QString root = makeFolder();
    QStringList lines;
    SongImporter importer([&](const QString &line) { lines << line; });
    const auto songs = importer.scan(root);

    ASSERT_EQ(songs.size(), 3u) << lines.join(u'\n').toStdString();
    QStringList got;
    for (const auto &s : songs)
        got << s.category + u'|' + s.singer + u'|' + s.name;
    EXPECT_EQ(got, QStringList({QStringLiteral("|单曲|没有歌词"), QStringLiteral("民谣|晨光|清晨的小路"), QStringLiteral("流行|Aurora Band|星河之下")}));
    EXPECT_TRUE(songs[1].wordTimed);
    EXPECT_NEAR(songs[1].durationMs, 2000, 150);
    EXPECT_GT(songs[1].size, 0);
    EXPECT_TRUE(songs[2].lyric.contains(QStringLiteral("我们一起唱"))) << "GB18030 lyric read as text";
    EXPECT_TRUE(songs[0].lyric.isEmpty()) << "a broken lyric is dropped, the song stays";

    const struct {
        const char *file;
        const char *why;
    } skipped[] = {
        {"不是音频.mp3", ""}, {"空文件.mp3", "empty"}, {"-name.mp3", "not UTF-8"},
        {"loop", "loop"},    {"没有歌词.lrcx", "time tag"},
    };
    const QString all = lines.join(u'\n');
    for (const auto &s : skipped) {
        SCOPED_TRACE(s.file);
        const QRegularExpression line(QRegularExpression::escape(QString::fromUtf8(s.file)) + QStringLiteral(".*") +
                                      QRegularExpression::escape(QString::fromUtf8(s.why)));
        EXPECT_TRUE(line.match(all).hasMatch()) << all.toStdString();
    }
    EXPECT_EQ(importer.skipped(), int(lines.size()));

    // Lyric texts: what turns into UTF-8 and what is refused.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *why;   // empty: read
    } lyrics[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF[00:01.00]hi", ""},
        {"UTF-16 with a mark", utf16(QStringLiteral("[00:01.00]你好")), ""},
        {"not text at all", "\xff\xff\xff[00:01.00]", "encoding"},
        {"no time tag", "[ti:x]\nwords", "time tag"},
        {"NUL inside", QByteArray("[00:01.00]a\0b", 13), "NUL"},
    };
    for (const auto &l : lyrics) {
        SCOPED_TRACE(l.name);
        QString why;
        const QString text = SongImporter::lyricText(l.bytes, &why);
        EXPECT_EQ(text.isNull(), *l.why != 0);
        EXPECT_TRUE(why.contains(QString::fromUtf8(l.why))) << why.toStdString();
    }

    // A folder that is not there says so and gives nothing.
    EXPECT_TRUE(importer.scan(root + QStringLiteral("/missing")).empty());
}

TEST_F(LibraryTest, ImportedSongsAreSearchedListedDownloadedAndTheirLyricsParse) {
    const QString root = makeFolder();
    QString error;
    ASSERT_TRUE(server->setLibraryDir(root, &error)) << error.toStdString();

    EXPECT_EQ(names(search(1, QStringLiteral("清晨"))->songs), QStringList{QStringLiteral("清晨的小路")}) << "by name";
    EXPECT_EQ(names(search(1, QStringLiteral("aurora"))->songs), QStringList{QStringLiteral("星河之下")}) << "by singer";
    EXPECT_EQ(names(search(0, QStringLiteral("晨光"))->songs), QStringList{QStringLiteral("清晨的小路")}) << "singer search";
    EXPECT_FALSE(names(search(1, QStringLiteral("不是音频"))->songs).contains(QStringLiteral("不是音频")))
        << "skipped files are not songs";
    EXPECT_EQ(search(4, QString())->total, 3) << "the hot list holds the whole library";

    // The search tab's typed search (its own model, its own field) finds library songs too.
    auto typed = ModelFactory::make<SongSearchIndex>();
    typed->key = QStringLiteral("清晨");
    typed->refresh();
    EXPECT_EQ(waitDone(*typed), 3);
    ASSERT_EQ(typed->songs.size(), 1u);
    EXPECT_EQ(typed->songs.front()->name(), QStringLiteral("清晨的小路"));

    const auto found = search(1, QStringLiteral("清晨"))->songs;
    ASSERT_EQ(found.size(), 1u);
    const Channel::SongPtr song = found.front();
    EXPECT_EQ(song->lyrcType(), "0") << "word-timed lyric";

    const auto audio = get(song->path());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->status, 200);
    EXPECT_EQ(qint64(audio->body.size()), song->size());
    const QString audioFile = sv::test::tempDir() + QStringLiteral("/song.mp3");
    writeBytes(audioFile, QByteArray::fromStdString(audio->body));
    QByteArray probed;
    ASSERT_EQ(sv::test::runProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", audioFile}, &probed), 0);
    EXPECT_EQ(probed.trimmed(), "audio");

    const auto lyric = get(song->lyrcPath());
    ASSERT_TRUE(lyric);
    EXPECT_EQ(lyric->status, 200);
    const QString lyricFile = sv::test::tempDir() + QStringLiteral("/song.lrcx");
    writeBytes(lyricFile, QByteArray::fromStdString(lyric->body));
    CLyricParser parser;
    ASSERT_EQ(parser.loadLyricFile(QFile::encodeName(lyricFile).constData()), 1);
    EXPECT_TRUE(parser.isLrcx);
    ASSERT_EQ(parser.lines.size(), 2u);
    EXPECT_EQ(parser.lines[1]->start, 1200);
    EXPECT_EQ(parser.lines[1]->words.size(), 2u);

    // By id, as a room asks for another singer's song: each song its own words, the fixtures'
    // song its own, and no song (none yet, or one neither holds) another song's.
    const auto other = search(1, QStringLiteral("星河"))->songs;
    ASSERT_EQ(other.size(), 1u);
    auto byId = [&](const char *key, const QString &bzid) {
        const auto reply = get(QStringLiteral("/api/content/url/%1?bzid=").arg(QLatin1String(key)) + bzid);
        return reply && reply->status == 200 ? QString::fromStdString(reply->body) : QString();
    };
    EXPECT_EQ(byId("lyric", song->bzid()).toUtf8(), kLrcx);
    EXPECT_TRUE(byId("lyric", other.front()->bzid()).contains(QStringLiteral("我们一起唱")));
    EXPECT_TRUE(byId("lyric", QStringLiteral("123")).contains(QStringLiteral("月亮代表我的心")));
    EXPECT_TRUE(byId("netlyric", QStringLiteral("123")).contains(QStringLiteral("123")));
    for (const QString &none : {QString(), QStringLiteral("0"), QStringLiteral("124"), QStringLiteral("99999")})
        for (const char *key : {"lyric", "netlyric"})
            EXPECT_EQ(byId(key, none), QString()) << key << " " << none.toStdString();

    // A second import of the same folder keeps every song's id.
    const QString bzid = song->bzid();
    ASSERT_TRUE(server->setLibraryDir(root, &error));
    EXPECT_EQ(search(1, QStringLiteral("清晨"))->songs.front()->bzid(), bzid);
    // A folder that cannot be read leaves the library as it was.
    EXPECT_FALSE(server->setLibraryDir(root + QStringLiteral("/missing"), &error));
    EXPECT_EQ(search(4, QString())->total, 3);
}

// The studio board as the hub reads it: banners, categories and a channel of songs, each of
// which leads to songs of the library.
TEST_F(LibraryTest, BoardHasBannersCategoriesAndAChannelOfSongs) {
    auto board = ModelFactory::make<SquareV3>();
    board->refresh();
    ASSERT_EQ(waitDone(*board), 3);
    std::map<int, const SquareCategoryItem *> byType;
    for (const SquareCategoryItem &item : board->allItems)
        byType[item.type] = &item;
    ASSERT_EQ(byType.size(), 3u);
    EXPECT_GE(byType[1]->rrobj->items.size(), 2u) << "banners";
    const auto &categories = byType[2]->rrobj->items;
    ASSERT_GE(categories.size(), 3u);
    const auto *channel = dynamic_cast<const Channel *>(byType[3]->rrobj.get());
    ASSERT_TRUE(channel);
    EXPECT_GE(channel->songs.size(), 20u) << "the default library's songs";
    EXPECT_GE(channel->total, 20);

    // Each category opens a list of its own songs only.
    QSet<QString> seen;
    for (const RadioItem &category : categories) {
        SCOPED_TRACE(category.title.toStdString());
        EXPECT_EQ(category.dataType, 5);
        const auto songs = list(category.fullPath())->songs;
        EXPECT_FALSE(songs.empty());
        if (category.title != QStringLiteral("热门") && category.title != QStringLiteral("新歌")) {
            for (const auto &s : songs) {
                EXPECT_FALSE(seen.contains(s->bzid())) << "a song in two categories";
            }
        }
        if (category.title != QStringLiteral("热门") && category.title != QStringLiteral("新歌"))
            for (const auto &s : songs)
                seen.insert(s->bzid());
    }
    EXPECT_GE(seen.size(), 20);
}

// A chorus invitation and the takes sung on it keep their chorus fields; the accompaniment's
// sing count rises with every work posted on it.
TEST_F(LibraryTest, ChorusTakesCountOnTheirInvitationAndSingCountsRise) {
    const auto hot = search(4, QString())->songs;
    ASSERT_FALSE(hot.empty());
    const Channel::SongPtr accompaniment = hot.back();
    const QString bzid = accompaniment->bzid();

    auto upload = [&](bool invite, const QString &joining) {
        const QString file = ModelSession::path(4, QStringLiteral("work-%1.m4a").arg(joining.isEmpty() ? 1 : 2));
        EXPECT_TRUE(fnd::files::writeAtomically(file, QByteArray(70000, joining.isEmpty() ? 'a' : 'b')));
        auto song = ModelFactory::make<Song>();
        song->setUid(bzid);
        song->setBzid(bzid);
        song->setName(accompaniment->name());
        song->setIsInvite(invite);
        if (!joining.isEmpty())
            song->setFcid(joining);
        song->setFileURL(QUrl::fromLocalFile(file));
        song->allocContext(Session::sharedSession());
        song->upload(Session::sharedSession(), QStringLiteral("一起唱"));
        EXPECT_EQ(waitDone(*song), 3) << song->error().description().toStdString();
        return song->weibo();
    };
    const auto invitation = upload(true, QString());
    ASSERT_TRUE(invitation);
    EXPECT_TRUE(invitation->isInvited());
    EXPECT_EQ(show(invitation->tid())->hcCount(), "0");

    const auto take = upload(false, invitation->fcid());
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->isInvited());
    ASSERT_TRUE(take->combinedBy());
    EXPECT_EQ(take->combinedBy()->tid(), invitation->tid());
    EXPECT_EQ(show(invitation->tid())->hcCount(), "1");

    auto takes = ModelFactory::make<WeiBoList>();
    takes->setType(16);
    takes->setYqid(invitation->fcid());
    takes->refresh();
    ASSERT_EQ(waitDone(*takes), 3);
    EXPECT_EQ(tids(*takes), QStringList{take->tid()});
    EXPECT_EQ(tids(*timeline(15, kMe)), QStringList({take->tid(), invitation->tid()})) << "the user's chorus posts";

    const auto hotNow = search(4, QString())->songs;
    ASSERT_FALSE(hotNow.empty());
    EXPECT_EQ(hotNow.front()->bzid(), bzid) << "the most sung accompaniment comes first";
    const QJsonObject detail = call("/api/content/common/banzou_detail?bzid=" + bzid.toStdString());
    EXPECT_EQ(detail.value("result").toObject().value("sing_count").toString(), "2");
}

// Every picture address in every fixture reply, and those of the library's own replies,
// answers 200 with an image that decodes.
TEST_F(LibraryTest, EveryPictureAddressAnswersWithAnImage) {
    QSet<QString> addresses;
    static const QRegularExpression picture(QStringLiteral("\\.(jpg|jpeg|png)$"), QRegularExpression::CaseInsensitiveOption);
    auto collect = [&](const QJsonValue &root) {
        sv::test::forEachJsonValue(root, [&](const QJsonValue &v) {
            if (v.isString() && (v.toString().startsWith(u'/') || v.toString().startsWith(QStringLiteral("http"))) &&
                picture.match(QUrl(v.toString()).path()).hasMatch())
                addresses.insert(v.toString());
        });
    };
    QDirIterator it(QStringLiteral(SV_DEVSERVER_FIXTURES) + QStringLiteral("/api"), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        collect(QJsonDocument::fromJson(f.readAll()).object());
    }
    const int fromFixtures = int(addresses.size());
    EXPECT_GE(fromFixtures, 2);
    for (const char *path : {"/api/content/category/aod_yq", "/api/content/search/search_all?all=a",
                             "/api/content/hot/banzou?rn=100"})
        collect(call(path));
    EXPECT_GT(int(addresses.size()), fromFixtures + 20) << "song covers and banners";
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const auto res = get(address);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(res->body)).isNull());
    }
    // The song picture the app builds when a reply names none.
    const auto songpic = get(QStringLiteral("/api/content/url/songpic?artist=x&size=m&bzid=20001"));
    ASSERT_TRUE(songpic);
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(songpic->body)).isNull());
}

// The lobby lists the rooms the signalling server serves, none of the closed ones.
TEST_F(LibraryTest, LobbyRoomsAreTheSignallingServersRooms) {
    QFile f(QStringLiteral(SV_SIGSERVER_ROOMS));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> open;
    for (const QJsonValue &room : QJsonDocument::fromJson(f.readAll()).object().value("rooms").toArray())
        if (!room.toObject().value("banned").toBool())
            open.insert(room.toObject().value("rid").toString());
    ASSERT_FALSE(open.isEmpty());
    for (const char *key : {"hotroom", "tuijian_room", "xxx", "searchroom"}) {
        SCOPED_TRACE(key);
        const QJsonArray rooms = call(std::string("/api/content/live/") + key).value("result").toObject().value("rooms").toArray();
        QSet<QString> listed;
        for (const QJsonValue &room : rooms)
            listed.insert(room.toObject().value("rid").toString());
        EXPECT_EQ(listed, open);
    }
    // The default caller owns no room of the file: his own room is an empty answer.
    EXPECT_FALSE(call("/api/content/live/myroom").value("result").toObject().contains("room"));
}

// The room lists page by "count" and "page"; the search finds a room by id, name or owner; the
// owner's gender comes from the file's users and covers name the answering server.
TEST_F(LibraryTest, LobbyRoomsPageSearchAndNameTheirOwnersAndCovers) {
    auto rids = [](const QJsonObject &result) {
        QStringList out;
        for (const QJsonValue &room : result.value("rooms").toArray())
            out << room.toObject().value("rid").toString();
        return out;
    };
    const QJsonObject first = call("/api/content/live/hotroom?count=2&page=1").value("result").toObject();
    EXPECT_EQ(rids(first), (QStringList{"1001", "1005"}));   // the fullest first
    EXPECT_EQ(first.value("page_next").toString(), "2");
    const QJsonObject second = call("/api/content/live/hotroom?count=2&page=2").value("result").toObject();
    EXPECT_EQ(rids(second), (QStringList{"2001", "1002"}));
    EXPECT_EQ(second.value("page_next").toString(), "3");
    const QJsonObject last = call("/api/content/live/hotroom?count=2&page=3").value("result").toObject();
    EXPECT_EQ(rids(last), (QStringList{"1006", "1003"}));
    EXPECT_EQ(last.value("page_next").toString(), "3");   // the last page
    EXPECT_TRUE(rids(call("/api/content/live/hotroom?count=2&page=9").value("result").toObject()).isEmpty());

    const struct {
        const char *words;
        QStringList found;
    } searches[] = {{"1002", {"1002"}}, {"%E5%AF%86%E5%AE%A4", {"1002"}}, {"%E6%88%BF%E4%B8%BB", {"1001", "1003", "1006"}}, {"nothing", {}}};
    for (const auto &s : searches) {
        SCOPED_TRACE(s.words);
        EXPECT_EQ(rids(call(std::string("/api/content/live/searchroom?keywords=") + s.words).value("result").toObject()), s.found);
    }

    const QJsonObject room = first.value("rooms").toArray().at(1).toObject();
    EXPECT_EQ(room.value("owner").toObject().value("gender").toString(), "1");   // Owner Two, of the match room
    EXPECT_TRUE(room.value("img_path_m").toString().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(server->port())));
    // Each room of the file shows its own cover, and its owner his own face.
    EXPECT_TRUE(room.value("img_path_m").toString().endsWith(QStringLiteral("/static/rooms/1005.jpg")));
    EXPECT_TRUE(room.value("owner").toObject().value("face").toString().endsWith(QStringLiteral("/static/faces/12.jpg")));
}

}  // namespace
}  // namespace sv::dev::test
