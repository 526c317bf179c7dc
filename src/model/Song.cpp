/*
 * Takes a song through fetching details, downloading, uploading in blocks and uploading a cover.
 * `m_action` names the work under way and `m_m_status` how far it got; afterRequest reads the
 * action to judge the end of a request, then records the state in SongQueue. The steps installed
 * for "Song" build requests and read replies: an upload first asks for a block map, from which the
 * block requests are built and sent one at a time. Block callbacks carry the generation() they
 * started under and are dropped once it has changed.
 */
#include "Song.h"

#include "AppLog.h"
#include "BaseAPI.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "Files.h"
#include "KURL.h"
#include "LocalFileName.h"
#include "ModelFactory.h"
#include "SnsLogRequest3.h"
#include "ModelSession.h"
#include "ModelSupport.h"
#include "ParamList.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "SongContext.h"
#include "SongDownload.h"
#include "SongQueue.h"
#include "WeiBo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <limits>

namespace {

const QString kDetail = QStringLiteral("content.common.banzou_detail");
const QString kNetLyric = QStringLiteral("content.url.netlyric");
const QString kSongDownload = QStringLiteral("api_song_download");
const QString kMapRequest = QStringLiteral("content.upload.upload_request2");
const QString kBlock = QStringLiteral("content.upload.upload2");
const QString kCover = QStringLiteral("content.album.fc_addcover");
// Used when the block map gives no size or one below 1.
constexpr int kDefaultBlockSize = 65536;
// A block map asking for blocks larger than this is not a block map we can trust.
constexpr qint64 kMaxBlockSize = 64ll * 1024 * 1024;

// A static inside a function is built on first use, so this sink can be set or read whatever order
// other files' statics are initialised in. The two accessors below work the same way.
std::function<void(const QString &)> &toastSink() {
    static std::function<void(const QString &)> sink;
    return sink;
}
std::function<void(Song *, const QString &)> &finishedHook() {
    static std::function<void(Song *, const QString &)> hook;
    return hook;
}
std::function<void(Song *, const QString &)> &lyricLoader() {
    static std::function<void(Song *, const QString &)> loader;
    return loader;
}

// Cuts at the first dot, not the last: "a.b.mp3" gives "a", and a name without a dot is kept
// whole. It serves as the hash of a song whose record names none.
QString fileStem(const QUrl &url) {
    const QString last = QFileInfo(url.toLocalFile()).fileName();
    const int dot = last.indexOf(u'.');
    return dot >= 0 ? last.left(dot) : last;
}

// The picture address of one size, built from the song picture key.
QString songPicture(BaseAPI *api, const QString &singer, const QString &size, const QString &bzid) {
    KURL r(api->urlForApiKey(QStringLiteral("content.url.songpic")));
    ParamList::fill(r.getParameter, {{"artist", singer}, {"size", size}, {"bzid", bzid}});
    return r.urlEncode();
}

// The block map request and the block posts carry this same form: the authorisation parameters,
// what upload() stored as request parameters, and the file's time. upload() must therefore have
// set its parameters before these requests are built.
fnd::Value uploadForm(Song *song, BaseAPI *api) {
    fnd::Value form = api->authParam();
    if (!form.isDictionary())
        form = fnd::Value::dictionary();
    ParamList::merge(form, song->requestParam());
    form.set("time", song->fileTimeParameter());
    return form;
}

// Fills the one prepared request for most keys. The block key is different: it reads the map
// reply, appends its own requests to the list and returns before the shared part.
void buildSong(ParseArgs &a) {
    auto *s = static_cast<Song *>(a.model);
    const QString &key = a.key;
    if (key == kBlock) {
        // One request per missing block, from the block map of the first reply.
        fnd::Value map;
        // The second element is the block map reply, either decoded already or still text.
        // nextSong also leads here after a bare negative number, which brings no bank, so the
        // blocks all count as missing.
        if (a.addition.isArray() && a.addition.count() >= 2) {
            const fnd::Value &reply = a.addition.at(1);
            map = reply.isDictionary() ? reply : BaseAPI::decodeReply(reply.toString());
        }
        const fnd::Value result = map.dictionaryForKey("result");
        const fnd::Value bankValue = result.value("bank");
        const QString bank = bankValue.isString() || bankValue.isNumber() ? result.QVMStringForKey("bank") : QString();
        qint64 blockSize = result.integerForKey("block_size");
        if (blockSize < 1)
            blockSize = kDefaultBlockSize;
        if (blockSize > kMaxBlockSize) {
            appLog(QStringLiteral("Song upload: block size %1 refused").arg(blockSize));
            s->setError(ContextError::errorFromNumber(17));
            return;
        }
        s->setBlockSize(int(blockSize));
        if (result.contains("thread_count"))
            s->setThreadCount(int(result.integerForKey("thread_count")));
        if (result.contains("timeout"))
            s->setTimeout(int(result.integerForKey("timeout")));
        if (result.contains("retry_count"))
            s->setRetryCount(int(result.integerForKey("retry_count")));

        const QString path = s->filePath();
        const qint64 size = fnd::files::size(path);
        if (size <= 0)
            return;
        // A block's offset and length are 32-bit numbers in its range, so past 4294967295 bytes
        // the offsets would wrap and send the wrong part of the file.
        if (size > qint64(std::numeric_limits<std::uint32_t>::max())) {
            appLog(QStringLiteral("Song upload: file too large"));
            s->setError(ContextError::errorFromNumber(17));
            return;
        }
        // Rounds up: 150000 bytes in blocks of 65536 are 2 full blocks and a rest of 18928, so 3
        // blocks.
        const qint64 blocks = size / blockSize + (size % blockSize ? 1 : 0);
        fnd::Value form = uploadForm(s, a.api);
        form.set("blocks", QString::number(blocks));
        form.set("song_size", QString::number(size));
        // The bank has one character per block, '1' for a stored one. A leading minus makes it a
        // negative number instead of a bank, and blocks beyond the end of a short bank count as
        // missing.
        const bool useBank = !bank.isEmpty() && !bank.startsWith(u'-');
        auto stored = [&](qint64 i) { return useBank && bank.size() > i && bank.at(i) == u'1'; };
        // A server that holds every block has finished the work, but its post got lost on the
        // way (a stall or a timeout): sending the last block again makes it answer that post.
        bool all = true;
        for (qint64 i = 0; i < blocks && all; ++i)
            all = stored(i);
        // With bank "1101" only block 2 is sent. With "1111" `all` stays true and block 3 goes out
        // alone.
        Song::appendBlockRequests(*a.list, a.api->urlForApiKey(kBlock), form, path, size, blockSize,
                                  [&](qint64 i) { return stored(i) && !(all && i == blocks - 1); });
        return;
    }
    KURL &r = *a.request;
    fnd::Value &q = r.getParameter;
    if (key == kSongDownload) {
        r.baseURL = s->path();
        r.type = KURL::Plain;
    } else if (key == kDetail) {
        ParamList::fill(q, {{"type", "info"}, {"bzid", s->bzid()}});
    } else if (key == ModelSupport::kFanchangKey) {
        ParamList::fill(q, {{"type", "info"}, {"fcid", s->fcid()}});
    } else if (key == kNetLyric) {
        ParamList::fill(q, {{"bzid", s->bzid()}});
    } else if (key == kMapRequest) {
        ParamList::merge(q, uploadForm(s, a.api));
    } else if (key == kCover) {
        ParamList::merge(r.postParameter, a.api->authParam());
        const std::shared_ptr<WeiBo> post = s->weibo();
        // The fcid ties the cover to the stored work; uploadAlbum() does not start without one.
        if (post && !post->fcid().isNull())
            r.postParameter.set("fcid", post->fcid());
        if (!s->album_imgPaths().isEmpty()) {
            // The cover is small: its bytes travel under the announced name "file.png".
            KPostContent part;
            part.file_name = QStringLiteral("file.png");
            part.data = fnd::files::readAll(s->album_imgPaths().first());
            // An image that cannot be read leaves the part out instead of posting an empty file.
            if (!part.data.isEmpty())
                r.postBinaryParamter["upfile"] = part;
        }
    }
}

// Moves the content of a reply into the song but does not decide about success; that is left to
// afterRequest. An error reply sets the error and changes none of the song's data here.
void replySong(ParseArgs &a) {
    auto *s = static_cast<Song *>(a.model);
    const fnd::Value &d = a.dict;
    if (!d.isDictionary())
        return;
    if (d.contains("error")) {
        BaseAPI::dealWithNormalError(s, d);
        return;
    }
    const QString &key = a.key;
    if (key == kDetail || key == ModelSupport::kStaticKey || key == kNetLyric) {
        // The details may sit under "result" or be the reply itself.
        const fnd::Value result = d.dictionaryForKey("result");
        s->fillFromDetails(result.isDictionary() ? result : d);
    } else if (key == ModelSupport::kFanchangKey) {
        // A "size" at the top level wins: such a reply is read directly even when it has a
        // "result" as well.
        const fnd::Value info = d.contains("size") || !d.dictionaryForKey("result").isDictionary()
                                    ? d
                                    : d.dictionaryForKey("result");
        s->setSize(info.integerForKey("size"));
        const QString full = info.QVMStringForKey("fullpath");
        s->setPath(!full.isNull() ? full : info.QVMStringForKey("path"));
    } else if (key == kBlock) {
        const fnd::Value post = d.dictionaryForKey("result");
        // A block reply may carry no post, and then the song's post stays as it was. afterRequest
        // takes the post as the proof that the work is stored.
        if (post.isDictionary()) {
            auto w = ModelFactory::make<WeiBo>();
            w->fillFromPost(post);
            s->setWeibo(w);
        }
    }
}

// Names the step that follows a reply. A dictionary without "error" leads to the blocks; an error
// reply, or text that is no negative number, such as "0", gives an empty key.
QString nextSong(ParseArgs &a) {
    auto *s = static_cast<Song *>(a.model);
    if (a.dict.isDictionary()) {
        if (a.dict.contains("error")) {
            BaseAPI::dealWithNormalError(s, a.dict);
            appLog(QStringLiteral("SongNext parse error: %1").arg(s->error().description()));
            return QString();
        }
        return kBlock;
    }
    // A bare negative number: the server keeps nothing of this upload.
    bool ok = false;
    const qint64 n = a.text.trimmed().toLongLong(&ok);
    if (ok && n < 0)
        return kBlock;
    return QString();
}

const bool kSongRowsInstalled = BaseAPI::installSteps(QStringLiteral("Song"), buildSong, replySong, nextSong);

}  // namespace

// Setting an empty function restores the default: toasts go to the log, and the finished hook and
// the lyric loader are skipped.
void Song::setToastSink(std::function<void(const QString &)> sink) { toastSink() = std::move(sink); }
void Song::setAPIFinishedHook(std::function<void(Song *, const QString &)> hook) { finishedHook() = std::move(hook); }
void Song::setLyricLoader(std::function<void(Song *, const QString &)> loader) { lyricLoader() = std::move(loader); }

Song::Song(QObject *parent) : RequestObj(parent) {
    (void)kSongRowsInstalled;
    m_action = Details;
    // The first song of the process brings the queues back from their lists.
    static std::atomic<bool> restoreQueued{false};
    // The atomic exchange lets one constructor win even when songs are made on several threads.
    // The restore is posted to the main thread instead of running inside this constructor.
    if (!restoreQueued.exchange(true))
        fnd::mainAsync([] { SongQueue::shared().restore(); });
}

Song::~Song() {
    // Requests and the download are stopped while the members still exist. A QPointer to this song
    // turns null only in QObject's destructor, after this body, so the callbacks' checks would not
    // help yet.
    endRequests();
    if (m_download)
        m_download->cancel();
}

// Path and hash both become the fcid with ".mp4", so fcid "77" gives "77.mp4". A null invitation
// skips the copied fields but still marks the song as an mp4 invitation.
void Song::takeInvitation(WeiBo *invitation) {
    if (invitation) {
        setBzid(invitation->bzid());
        setFcid(invitation->fcid());
        setLyrcPath(invitation->lycURL().toString());
        const QString take = invitation->fcid() + QStringLiteral(".mp4");
        setPath(take);
        setHash(take);
        setName(invitation->song_name());
        setSinger(invitation->nickname());
        setSingerPic(invitation->face());
        setSingerPic_small(invitation->face_small());
        setSingerPic_big(invitation->face_original());
    }
    setType(QStringLiteral("mp4"));
    setIsInvite(true);
}

// A local address becomes the song's file and another valid one its request address; an invalid
// one changes neither. Status and action are reset in each case.
void Song::initWithURL(const QUrl &url) {
    if (url.isLocalFile())
        m_fileURL = url;
    else if (url.isValid())
        setBaseURL(url);
    m_m_status = New;
    m_action = Details;
}

// The copy describes the same song under its own identity, while the post and any running download
// stay with the original. A uid "12:7" becomes "12:7/" plus the new uuid, and the uuid is also the
// hash, so the two can be listed side by side; realUID() still gives "12:7" for both.
std::shared_ptr<Song> Song::copy() const {
    auto c = ModelFactory::make<Song>();
    c->setBaseURL(baseURL());
    c->m_fileURL = m_fileURL;
    c->m_bzid = m_bzid;
    c->m_fcid = m_fcid;
    c->m_isInvite = m_isInvite;
    c->m_isVideo = m_isVideo;
    c->m_singer = m_singer;
    c->m_path = m_path;
    c->m_type = m_type;
    c->m_name = m_name;
    c->m_singerPic_small = m_singerPic_small;
    c->m_singerPic = m_singerPic;
    c->m_singerPic_big = m_singerPic_big;
    c->m_lyrcPath = m_lyrcPath;
    c->m_singCount = m_singCount;
    c->m_size = m_size;
    c->m_rawData = m_rawData;
    c->m_m_status = m_m_status;
    c->m_m_messageContent = m_m_messageContent;
    c->m_album_imgPaths = m_album_imgPaths;
    c->m_ipodSongURL = m_ipodSongURL;
    if (!m_uid.isNull())
        c->m_uid = m_uid + u'/' + c->uuid();
    c->m_hash = c->uuid();
    return c;
}

QString Song::description() const {
    return QStringLiteral("<Song %1>: uid %2 FileURL %3, hash %4, %5")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), m_uid, m_fileURL.toLocalFile(), m_hash, m_name);
}

// ---- identity ----

QString Song::uid() {
    // Built on demand and then kept: bzid "12" with fcid "7" gives "12:7", and without an fcid
    // just "12".
    if (m_uid.isNull() && !m_bzid.isNull())
        m_uid = m_fcid.isEmpty() ? m_bzid : m_bzid + u':' + m_fcid;
    return m_uid;
}

// Keeps the whole text as uid and splits the part before the slash: "12:7/abc" sets bzid "12" and
// fcid "7". Without a colon the present fcid stays. A null uid leaves both parts alone, so uid()
// can build a new one from them.
void Song::setUid(const QString &uid) {
    m_uid = uid;
    if (uid.isNull())
        return;
    const QString head = uid.section(u'/', 0, 0);
    const QStringList parts = head.split(u':');
    m_bzid = parts.value(0);
    if (parts.size() > 1)
        m_fcid = parts.at(1);
}

QString Song::realUID() { return uid().section(u'/', 0, 0); }

// The status is not enough, since the file may have been removed after the download was recorded.
bool Song::isDownloaded() const {
    return isSilence() || (m_m_status == Downloaded && fnd::files::exists(filePath()));
}

// Without cover images the stored work is the end of the job; with them, only a sent cover is.
bool Song::isAlbumUploaded() const {
    return m_album_imgPaths.isEmpty() ? isUploaded() : m_m_status == AlbumUploaded;
}

QString Song::filePath() const { return m_fileURL.isLocalFile() ? m_fileURL.toLocalFile() : QString(); }

// ---- cache coding ----

fnd::Value Song::toDict() {
    fnd::Value d = fnd::Value::dictionary();
    // Null texts are left out while empty ones are written. fromDict tells them apart by the key's
    // presence: a missing singer becomes "Unknown", an empty one stays empty.
    auto text = [&d](const char *key, const QString &v) {
        if (!v.isNull())
            d.set(QLatin1String(key), v);
    };
    if (m_fileURL.isLocalFile())
        d.set("fileurl", m_fileURL.toLocalFile());
    // bzid and fcid have no keys of their own; the uid carries both, and setUid() splits it again
    // on reading.
    if (m_uid.isNull() && !m_fcid.isEmpty())
        uid();
    text("uid", m_uid);
    text("hash", m_hash);
    text("singer", m_singer);
    text("path", m_path);
    text("type", m_type);
    text("name", m_name);
    text("singerpic_small", m_singerPic_small);
    text("singerpic", m_singerPic);
    text("singerpic_big", m_singerPic_big);
    text("lrcpath", m_lyrcPath);
    d.set("status", m_m_status);
    if (m_size > 0)
        d.set("size", qint64(m_size));
    if (!m_album_imgPaths.isEmpty()) {
        fnd::Value imgs = fnd::Value::array();
        for (const QString &p : m_album_imgPaths)
            imgs.append(p);
        d.set("album_img", imgs);
        // The cover request needs the fcid of this post, so a song restored with its images can
        // still send just the cover.
        if (m_weibo)
            d.set("weibo", m_weibo->toDict());
    }
    text("messageContent", m_m_messageContent);
    d.set("is_invite", m_isInvite ? 1 : 0);
    text("time_info", m_timeInfo);
    d.set("is_video", m_isVideo ? 1 : 0);
    d.setInteger(m_blockSize, "block_size");
    d.setInteger(m_snsChoise, "sns_choise");
    text("baseurl", directAPIPath());
    d.setInteger(threadCount(), "thread_count");
    d.setInteger(timeout(), "timeout");
    return d;
}

void Song::fromDict(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    if (d.contains("uid"))
        setUid(d.QVMStringForKey("uid"));
    const QString file = d.QVMStringForKey("fileurl");
    // Set before the hash and the name, which fall back to it: a file "/x/12.mp3" gives hash "12"
    // and name "12.mp3".
    if (!file.isEmpty())
        m_fileURL = QUrl::fromLocalFile(ModelSession::adjustPath(file));
    if (d.contains("baseurl"))
        setDirectAPIPath(d.QVMStringForKey("baseurl"));
    m_hash = d.contains("hash") ? d.QVMStringForKey("hash") : fileStem(m_fileURL);
    // -1 stands for an unknown size; verify(), checkSize() and getVerifyCode() treat 0 and below
    // alike.
    m_size = d.contains("size") ? d.integerForKey("size") : -1;
    m_singer = d.contains("singer") ? d.QVMStringForKey("singer") : QStringLiteral("Unknown");
    m_name = d.contains("name") ? d.QVMStringForKey("name") : QFileInfo(m_fileURL.toLocalFile()).fileName();
    m_path = d.QVMStringForKey("path");
    m_type = d.QVMStringForKey("type");
    m_singerPic_small = d.QVMStringForKey("singerpic_small");
    m_singerPic = d.QVMStringForKey("singerpic");
    m_singerPic_big = d.QVMStringForKey("singerpic_big");
    m_lyrcPath = d.QVMStringForKey("lrcpath");
    m_timeInfo = d.QVMStringForKey("time_info");
    // A record without one of these keys keeps the song's present value, unlike the texts above,
    // which are overwritten.
    if (d.contains("status"))
        m_m_status = int(d.integerForKey("status"));
    if (d.contains("messageContent"))
        m_m_messageContent = d.QVMStringForKey("messageContent");
    if (d.contains("is_invite"))
        m_isInvite = d.boolForKey("is_invite");
    if (d.contains("is_video"))
        m_isVideo = d.boolForKey("is_video");
    m_album_imgPaths = d.stringArrayForKey("album_img");
    setThreadCount(int(d.integerForKey("thread_count")));
    setTimeout(int(d.integerForKey("timeout")));
    m_blockSize = int(d.integerForKey("block_size"));
    m_snsChoise = int(d.integerForKey("sns_choise"));
    const fnd::Value post = d.dictionaryForKey("weibo");
    if (post.isDictionary()) {
        auto w = ModelFactory::make<WeiBo>();
        w->fromDict(post);
        m_weibo = w;
    }
}

// Adds a request for each block that `stored` does not report; an empty function means that none
// is stored. A request holds the file's path and a range instead of the bytes, so the file is not
// read here and must stay in place until its blocks are sent.
void Song::appendBlockRequests(KURLList &list, const QString &url, const fnd::Value &form, const QString &path,
                               qint64 size, qint64 blockSize, const std::function<bool(qint64)> &stored) {
    // Guards the division below against a zero block size.
    if (blockSize < 1)
        return;
    const qint64 blocks = size / blockSize + (size % blockSize ? 1 : 0);
    for (qint64 i = 0; i < blocks; ++i) {
        if (stored && stored(i))
            continue;
        auto r = std::make_shared<KURL>(url);
        r->postParameter = form;
        r->postParameter.set("block", QString::number(i));
        r->postParameter.set("block_size", QString::number(blockSize));
        KPostContent part;
        part.file_path = path;
        // The casts hold because buildSong refuses files whose size does not fit 32 bits; another
        // caller must keep to that limit too.
        part.range.location = std::uint32_t(i * blockSize);
        // The last block is cut to the rest of the file: with 150000 bytes and blocks of 65536,
        // block 2 starts at 131072 and has 18928 bytes.
        part.range.length = std::uint32_t(std::min<qint64>(blockSize, size - i * blockSize));
        r->postBinaryParamter["upfile"] = part;
        list.push_back(r);
    }
}

void Song::fillFromDetails(const fnd::Value &e) {
    if (!e.isDictionary())
        return;
    if (e.contains("bzid"))
        setUid(e.QVMStringForKey("bzid"));
    const QString full = e.QVMStringForKey("fullpath");
    m_path = !full.isNull() ? full : e.QVMStringForKey("path");
    m_hash = e.contains("hash") ? e.QVMStringForKey("hash") : fileStem(m_fileURL);
    m_size = e.integerForKey("size");
    m_singer = e.contains("singer") ? e.QVMStringForKey("singer") : QStringLiteral("Unknown");
    m_type = e.QVMStringForKey("type");
    m_name = e.contains("name") ? e.QVMStringForKey("name") : QFileInfo(m_fileURL.toLocalFile()).fileName();
    BaseAPI *api = ModelSession::api();
    // An address in the record wins. Otherwise one is built from the singer and the bzid, which is
    // why both are set before the pictures; with no API object the address stays null.
    auto pic = [&](const char *key, const char *size) {
        if (e.contains(QLatin1String(key)))
            return e.QVMStringForKey(QLatin1String(key));
        return api ? songPicture(api, m_singer, QLatin1String(size), m_bzid) : QString();
    };
    m_singerPic = pic("singerpic", "m");
    m_singerPic_big = pic("singerpic_big", "b");
    m_singerPic_small = pic("singerpic_small", "s");
    const QString fullLrc = e.QVMStringForKey("fulllrcpath");
    m_lyrcPath = !fullLrc.isNull() ? fullLrc : e.QVMStringForKey("lrcpath");
    m_lyrcType = e.QVMStringForKey("lrctype");
}

// ---- server calls ----

void Song::refresh(Session *) {
    // With this action afterRequest leaves the status and the queue's lists alone. A song with its
    // own request address is asked there, others through the detail key.
    m_action = Details;
    doAPI(directAPIPath().isEmpty() ? kDetail : ModelSupport::kStaticKey);
}

QString Song::getWebLyrc() { return doAPI(kNetLyric); }

// Makes sure the size has been asked for before the block runs. An unknown size keeps the block in
// `m_codeBlock` until afterRequest calls it with true for an answer or false for a failure; a
// second call before that replaces the waiting block.
void Song::getVerifyCode(VerifyBlock block) {
    // A size of 0 or less (a cached song that never had one) is unknown: ask first.
    if (m_size > 0) {
        // False means here that nothing was fetched, not that something failed: the size is
        // already known.
        if (block)
            block(this, false);
        return;
    }
    m_codeBlock = std::move(block);
    m_action = Details;
    if (!context())
        allocContext(ModelSession::session());
    doAPI(m_fcid.isEmpty() ? kDetail : ModelSupport::kFanchangKey);
}

// Adopts a file as the song's download. With a file and a known size the lengths must agree: 4200
// bytes where 5000 are expected get the file deleted and the answer false. Lacking either, the
// path is taken as it stands.
bool Song::verify(const QString &path) {
    if (fnd::files::exists(path) && m_size > 0) {
        const qint64 real = fnd::files::size(path);
        if (real != m_size) {
            appLog(QStringLiteral("%1 size %2, realsize %3").arg(description()).arg(m_size).arg(real));
            QFile::remove(path);
            return false;
        }
    }
    m_fileURL = QUrl::fromLocalFile(path);
    saveInList(SongQueue::DownloadList);
    return true;
}

// Decides whether a finished download is complete. A file of the wrong length is deleted, so the
// next download does not find the partial one and songURL() does not offer it to the player.
bool Song::checkSize() {
    const QString path = filePath();
    const qint64 real = fnd::files::exists(path) ? fnd::files::size(path) : 0;
    if (m_size <= 0)
        return real > 0;   // unknown size: a file that arrived whole is accepted
    if (real != m_size) {
        if (!path.isEmpty())
            QFile::remove(path);
        return false;
    }
    return true;
}

void Song::downloadLrcx() {
    if (auto &loader = lyricLoader()) {
        loader(this, QString());
        loader(this, getLyrcURL());
    }
}

// Starts a download unless the queue holds one with this uid that is loading already. The file
// name is derived from the address, so a later attempt for the same address has the same target.
void Song::download(Session *session) {
    const QString id = uid();
    if (auto queued = SongQueue::shared().queuedDownload(id); queued && queued->isLoading())
        return;
    m_fileURL = QUrl::fromLocalFile(ModelSession::path(0, LocalFileName::fromAddress(m_path)));
    m_action = Download;
    if (!context())
        allocContext(session ? session : ModelSession::session());
    // Read before the status changes to Loading: it tells below whether the song is new to the
    // queue.
    const int old = m_m_status;
    m_m_status = Loading;
    customDownload();
    // A song with an earlier status just has its entry saved. A new one joins the queue, which
    // takes a shared pointer; weak_from_this() yields one only for a song already owned by a
    // shared_ptr.
    if (old != New) {
        saveInList(SongQueue::DownloadList);
    } else if (auto self = weak_from_this().lock()) {
        SongQueue::shared().addDownloadSong(self);
    } else {
        // A song that is not shared cannot sit in the queue; its list entry still records it.
        saveInList(SongQueue::DownloadList);
    }
    downloadLrcx();
}

// Starts the transfer itself and reports through finishDownload(). A transfer already running for
// this song is cancelled first, and the old error is cleared so it cannot be taken for the new
// outcome.
void Song::customDownload() {
    if (!context())
        allocContext(ModelSession::session());
    if (m_download)
        m_download->cancel();
    setError(RequestError());
    setIsStarted(true);
    const QString target = filePath();
    m_download = std::make_unique<SongDownload>(m_path, target, m_size, timeout());
    QPointer<Song> self(this);
    const QString id = uid();
    context()->setStatus(1);
    if (m_path.isEmpty() || target.isEmpty()) {
        // Posted instead of called, because download() still has to enter the song in the queue
        // after this method returns; the failure must come after that.
        fnd::mainAsync([self] {
            if (self)
                self->finishDownload(false, -1002, 0);
        });
        return;
    }
    m_download->start(
        [self, id](qint64 received, qint64 total) {
            // Without a total there is no share to compute, and the division below would be by
            // zero. 3 MB of 12 MB gives 0.25.
            if (!self || total <= 0)
                return;
            const float p = float(double(received) / double(total));
            if (self->context())
                self->context()->setProcess(p);
            // The uid was taken at the start, so progress stays under one key even if the song's
            // uid changes meanwhile.
            SongQueue::shared().setDownloadProgress(id, p);
        },
        [self](int code, qint64 total) {
            if (self)
                self->finishDownload(code == 0, code, total);
        });
}

// Ends a transfer the way a request ends, with 3 for success and 4 for failure, so afterRequest
// handles both kinds alike.
void Song::finishDownload(bool ok, int code, qint64 totalFromServer) {
    if (ok) {
        // An unknown size takes the server's total before afterRequest runs; checkSize() can then
        // compare the file with it instead of accepting whatever is not empty.
        if (m_size <= 0 && totalFromServer > 0)
            m_size = totalFromServer;
        setError(RequestError());
    } else {
        appLog(QStringLiteral("Song download failed %1").arg(code));
        setError(ContextError::errorFromNumber(code));
    }
    const int s = ok ? 3 : 4;
    // A true answer means afterRequest has set the context's status itself. For downloads it
    // answers false, so the status is set here.
    if (!afterRequest(s) && context())
        context()->setStatus(s);
}

// Records a stop in the list that belongs to the action, with the progress reached so far. The
// status changes first, so the song handed to the list is already paused. A details request
// touches neither list.
void Song::pauseState() {
    m_m_status = Paused;
    const float p = context() ? context()->process() : 0.f;
    if (m_action == Upload || m_action == CoverUpload) {
        saveInList(SongQueue::UploadList);
        SongQueue::shared().setUploadProgress(uid(), p);
    } else if (m_action == Download) {
        saveInList(SongQueue::DownloadList);
        SongQueue::shared().setDownloadProgress(uid(), p);
    }
}

void Song::pauseLoad(Session *) {
    // A stop by the person: nothing goes on by itself.
    m_stalledOut = false;
    // Written directly because pauseState() below reports the upload's progress anyway, which is
    // what setRetrying() would do.
    m_retrying = false;
    cancelRequest();
    if (m_download)
        m_download->cancel();
    pauseState();
}

// Marks a download or upload as paused unless the queue already holds it as done. Details and
// cover requests are left alone.
void Song::reportStatus() {
    if (m_action == Download && !SongQueue::shared().isSongDownloaded(uid())) {
        m_m_status = Paused;
        saveInList(SongQueue::DownloadList);
    } else if (m_action == Upload && !SongQueue::shared().isSongUploaded(uid())) {
        m_m_status = Paused;
        saveInList(SongQueue::UploadList);
    }
}

void Song::saveInList(int cacheType) { SongQueue::shared().setSong(cacheType, this); }

void Song::showToast(const QString &text) {
    if (auto &sink = toastSink())
        sink(text);
    else
        appLog(QStringLiteral("toast %1").arg(text));
}

// ---- upload ----

QString Song::fileTimeParameter() const {
    const QFileInfo info(filePath());
    // A missing file gives a null text. Otherwise the result is fourteen digits of local time, the
    // same for the map request and the blocks as long as the file is not modified.
    if (!info.exists())
        return QString();
    return info.lastModified().toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Starts an upload, or only its cover when the work is already stored. It needs a local file and
// no running request. It collects the form fields, clears the outcome of the last attempt and asks
// for the block map; the blocks follow from that reply, so a repeated upload sends just the
// missing ones.
void Song::upload(Session *session, const QString &message) {
    if (!m_fileURL.isLocalFile()) {
        appLog(QStringLiteral("Song Upload Error: No local file"));
        return;
    }
    if (isStarted()) {
        appLog(QStringLiteral("%1 in use").arg(description()));
        return;
    }
    if (!m_album_imgPaths.isEmpty()) {
        if (m_m_status == AlbumUploaded) {
            appLog(QStringLiteral("%1 已经上传了").arg(description()));
            return;
        }
        // The work is stored once the server has answered its post (a cover that failed after
        // it leaves the work paused): only the cover is missing.
        if (m_m_status == Uploaded || (m_m_status == Paused && m_weibo && !m_weibo->fcid().isEmpty())) {
            if (!context())
                allocContext(session ? session : ModelSession::session());
            // An Uploaded song keeps its status while the cover travels; a paused one must stop
            // looking paused.
            if (m_m_status == Paused)
                m_m_status = Loading;
            uploadAlbum();
            return;
        }
    }
    if (!context())
        allocContext(session ? session : ModelSession::session());
    fnd::Value params = fnd::Value::dictionary();
    ParamList::fillSkipping(params, {{"bzid", m_bzid}});
    if (!m_fcid.isEmpty())
        params.set("fcid", m_fcid);
    params.set("is_invite", m_isInvite ? "1" : "0");
    if (m_isVideo)
        params.set("media", "v");
    const QString me = ModelSession::currentUid();
    if (!me.isNull())
        params.set("uid", me);
    if (!message.isNull()) {
        params.set("content", message);
        // Kept as well as sent: resumeAfterStall() passes it to the next attempt and the finished
        // hook receives it.
        m_m_messageContent = message;
    }
    // uploadForm() reads these when the requests are built, so they must be in place before doAPI.
    setRequestParam(params);
    // A post from an earlier attempt must not make this one look finished.
    m_weibo.reset();
    m_stalledOut = false;
    m_action = Upload;
    m_m_status = Loading;
    // Starts from the progress last recorded, so a resumed upload does not fall back to zero. The
    // first block reply with a bank then sets the real share.
    if (context())
        context()->setProcess(float(SongQueue::shared().getUploadProgress(uid())));
    doAPI(kMapRequest);
    saveInList(SongQueue::UploadList);
}

// Sends the cover of a stored work and needs an image and a post with an fcid. afterRequest calls
// this after each successful upload, so for a song without images it ends at this first check.
void Song::uploadAlbum() {
    if (m_album_imgPaths.isEmpty() || !m_weibo || m_weibo->fcid().isEmpty()) {
        appLog(QStringLiteral("%1 参数有误").arg(description()));
        return;
    }
    if (m_m_status == AlbumUploaded)
        appLog(QStringLiteral("%1 已经上传了").arg(description()));
    if (!context())
        allocContext(ModelSession::session());
    // From here on the request's own status decides about success; under Upload it would be the
    // post, which is already there.
    m_action = CoverUpload;
    doAPI(kCover);
}

// ---- player item ----

QUrl Song::songURL() {
    // A queued download with the same uid has precedence, since its file may exist while this
    // object has none. With no file on disk the remote address is given, or an empty URL when that
    // is missing too.
    auto queued = SongQueue::shared().queuedDownload(uid());
    const QString local = queued ? queued->filePath() : filePath();
    if (!local.isEmpty() && fnd::files::exists(local))
        return QUrl::fromLocalFile(local);
    return m_path.isEmpty() ? QUrl() : QUrl(m_path);
}

// Accepts up to five ASCII letters or digits, such as "flac"; an empty type, a longer one or one
// like "m/4" gives "mp3".
QString Song::extension() const {
    if (m_type.isEmpty() || m_type.size() > 5)
        return QStringLiteral("mp3");
    for (const QChar c : m_type)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return QStringLiteral("mp3");
    return m_type;
}

// A cover image of the song comes before the singer's large picture; with neither the URL is
// empty.
QUrl Song::pictureURL() const {
    if (!m_album_imgPaths.isEmpty())
        return QUrl::fromLocalFile(m_album_imgPaths.first());
    return m_singerPic_big.isNull() ? QUrl() : QUrl(m_singerPic_big);
}

// ---- request hooks ----

void Song::beforeRequest() { RequestObj::beforeRequest(); }

// The share of stored blocks: "1101" gives 0.75. -1 says that the reply tells nothing about
// progress, which differs from 0, a bank with no block stored.
double Song::bankProgress(const fnd::Value &reply) {
    const fnd::Value result = reply.dictionaryForKey("result");
    if (!result.value("bank").isString())
        return -1;
    const QString bank = result.QVMStringForKey("bank");
    if (bank.isEmpty())
        return -1;
    return double(bank.count(u'1')) / double(bank.size());
}

// Runs after each parsed block reply and takes the progress from the bank in it.
void Song::duringRequest() {
    RequestObj::duringRequest();
    logIfMask4("requestResultString is %s", qUtf8Printable(m_lastBlockReply.left(512)));
    const double p = bankProgress(BaseAPI::decodeReply(m_lastBlockReply));
    if (p >= 0 && context())
        context()->setProcess(float(p));
    // Read back from the context, so a reply without a bank records the previous progress again
    // instead of zero.
    const float now = context() ? context()->process() : 0.f;
    if (m_action == Upload)
        SongQueue::shared().setUploadProgress(uid(), now);
    else if (m_action == Download)
        SongQueue::shared().setDownloadProgress(uid(), now);
}

// Judges a finished request by the action, records the new state, then calls the waiting size
// block and the finished hook. True means the context's status is already set and the caller must
// leave it, as after an upload; false leaves that to the caller, here finishDownload() and
// endBlockList().
bool Song::afterRequest(int status) {
    RequestObj::afterRequest(status);
    bool success = false;
    bool answer = false;
    if (m_action == Upload) {
        // The outcome of an upload is the post: blocks that failed on the way do not matter once
        // the server has assembled the work.
        success = m_weibo && m_weibo->hasSong();
        // An error left by one failed block would otherwise make a stored work look failed to
        // whoever reads error().
        if (success && error())
            setError(RequestError());
    } else if (status == 3) {
        success = true;
    } else if (status == 4) {
        success = false;
    } else {
        // For actions other than Upload, only 3 and 4 are ends; other statuses change nothing.
        return false;
    }
    const QString key = apiKey();
    if (!success) {
        appLog(QStringLiteral("Song afterRequest kSongContext_Status_Error"));
        switch (m_action) {
        case CoverUpload:
            // The song is left paused with its post still set, which is how upload() recognises
            // later that only the cover is missing.
            pauseState();
            // Replaces the progress pauseState() has just stored: the work itself has arrived
            // completely.
            SongQueue::shared().setUploadProgress(uid(), 1.0f);
            showToast(QStringLiteral("上传封面失败"));
            break;
        case Upload: {
            pauseState();
            showToast(QStringLiteral("上传作品失败"));
            // An upload can end without an error, for instance when the blocks were answered but
            // no reply held a post. Setting one gives readers and the log record below a code to
            // work with.
            if (!error())
                setError(ContextError::errorFromNumber(17));
            fnd::Value log = fnd::Value::dictionary();
            log.set("type", "localWeibo");
            log.set("success", "no");
            const QString info = ContextError::errorString(error().code());
            log.set("info", info.isNull() ? QStringLiteral("") : info);
            // Reports itself and goes once its request ends.
            SnsLogRequest3::send(log, ModelSession::session());
            // Whatever the last reply said, a work that was not stored is a failure.
            if (context())
                context()->setStatus(4);
            answer = true;
            break;
        }
        case Download:
            pauseState();
            showToast(QStringLiteral("下载伴奏失败"));
            SongQueue::shared().setDownloadProgress(uid(), context() ? context()->process() : 0.f);
            break;
        default:
            break;
        }
        if ((key == ModelSupport::kFanchangKey || key == kDetail) && m_codeBlock) {
            // Moved out and cleared before the call, so the block runs once and may itself call
            // getVerifyCode() without its new block being wiped afterwards.
            VerifyBlock block = std::move(m_codeBlock);
            m_codeBlock = nullptr;
            block(this, false);
        }
    } else {
        switch (m_action) {
        case CoverUpload:
            m_m_status = AlbumUploaded;
            saveInList(SongQueue::UploadList);
            SongQueue::shared().setUploadProgress(uid(), 1.0f);
            break;
        case Upload: {
            // With cover images the status stays Loading here; it becomes AlbumUploaded once the
            // cover has been sent.
            if (m_album_imgPaths.isEmpty()) {
                m_m_status = Uploaded;
                saveInList(SongQueue::UploadList);
            }
            SongQueue::shared().setUploadProgress(uid(), 1.0f);
            const QString countKey = QStringLiteral("userdefault_itunes_count");
            const qint64 count = ModelSession::scopedDefault(countKey, 2).toInt64(
                ModelSession::scopedDefault(countKey, 2).toString().toLongLong());
            // The counter stops at 3: a count of 2 is still raised, a count of 3 stays.
            if (count <= 2)
                ModelSession::setScopedDefault(fnd::Value(count + 1), countKey, 2);
            QPointer<Song> self(this);
            // The cover uses this same song object, whose block request is still ending. The short
            // delay lets the hook and endBlockList() finish first, and the QPointer covers a song
            // deleted in between.
            fnd::afterDelay(this, 0.1, [self] {
                if (self)
                    self->uploadAlbum();
            });
            // The work is stored: finished, whatever failed on the way.
            if (context()) {
                context()->setProcess(1.0f);
                context()->setStatus(3);
            }
            answer = true;
            break;
        }
        case Download:
            // Arrived is not the same as complete: when the size does not match, the song is
            // paused at progress 0 and the download has to start again.
            if (checkSize()) {
                m_m_status = Downloaded;
                SongQueue::shared().setDownloadProgress(uid(), 1.0f);
            } else {
                m_m_status = Paused;
                SongQueue::shared().setDownloadProgress(uid(), 0.f);
            }
            saveInList(SongQueue::DownloadList);
            break;
        default:
            break;
        }
        // The asker hears the answer even without a size in it: it reads the size itself.
        if ((key == ModelSupport::kFanchangKey || key == kDetail) && m_codeBlock) {
            VerifyBlock block = std::move(m_codeBlock);
            m_codeBlock = nullptr;
            block(this, true);
        }
    }
    logIfMask4("afterRequest m_status is %d", m_m_status);
    // Runs after success and failure alike, once the status and the lists are up to date.
    if (auto &hook = finishedHook())
        hook(this, m_m_messageContent);
    return answer;
}

// ---- the block sender ----

struct Song::BlockList {
    // Blocks still without a final outcome; one waiting to be sent again still counts. Each
    // sendRequests() call makes its own record, so callbacks of an earlier run cannot change the
    // count of a later one.
    int remaining = 0;
    double stallSince = -1;   // scheduler time of the first unanswered block since the last reply
    bool ended = false;       // given up: whatever still arrives is dropped
};

namespace {
// Failures of the line, not answers of the server: the same block may well get through later.
bool isStall(int code) { return code == -1001 || code == -1004 || code == -1005 || code == -1009; }
}  // namespace

// A single block takes the list route too, which gives it the same retries and the same ending as
// a block of many.
void Song::sendRequest(const KURL &request) {
    if (apiKey() == kBlock) {
        sendRequests({std::make_shared<KURL>(request)});
        return;
    }
    RequestObj::sendRequest(request);
}

void Song::sendRequests(const KURLList &requests) {
    // One block at a time, whatever the server's thread count says.
    setMaxConcurrentOperationCount(1);
    const std::uint64_t stamp = generation();
    auto list = std::make_shared<BlockList>();
    // Set to the full number before the first block goes out; a count raised while sending could
    // reach zero too early.
    list->remaining = int(requests.size());
    setRetrying(false);
    QPointer<Song> self(this);
    if (requests.empty()) {
        // Reported like any list end: after the parses queued before it, never before the
        // caller has marked the request as sent.
        ParseQueue::async([self, stamp] {
            fnd::mainAsync([self, stamp] {
                if (self)
                    self->endBlockList(stamp);
            });
        });
        return;
    }
    // The blocks are all handed over now; the limit of one set above makes them go out in turn.
    for (const KURLPtr &r : requests)
        sendBlock(r, stamp, list);
}

// Sends one block, for the first time or again. A parsed reply and a final failure both lead to
// `oneEnded`, once per block: a missed call would leave the upload without an end, a double one
// would end it too early.
void Song::sendBlock(const KURLPtr &r, std::uint64_t stamp, const std::shared_ptr<BlockList> &list) {
    logIfMask4("%s sendRequest %s", qUtf8Printable(description()), qUtf8Printable(r->baseURL));
    setBaseURL(QUrl(r->baseURL));
    QPointer<Song> self(this);
    auto oneEnded = [self, stamp, list] {
        // Checked again here because the run may have been replaced or given up while a reply was
        // being parsed.
        if (!self || self->generation() != stamp || list->ended)
            return;
        if (--list->remaining == 0)
            self->endBlockList(stamp);
    };
    apiPath(QString(), r->fullGetParameter(), r->postParameter, r->filePartsValue(),
            [self, stamp, list, oneEnded](const QByteArray &body) {
                if (!self || self->generation() != stamp || list->ended)
                    return;
                // The server answers again: a later silence is a new stall.
                list->stallSince = -1;
                self->setRetrying(false);
                // Decoded on the parse queue too, where it becomes requestResultString.
                Song *song = self;
                song->parseReply(song->apiKey(), body, [self, oneEnded] {
                    if (!self)
                        return;
                    // The order matters: duringRequest() reads the progress from this text, and
                    // `oneEnded` comes last because it may end the list, which needs the post this
                    // reply may have brought.
                    self->m_lastBlockReply = self->requestResultString();
                    self->duringRequest();
                    oneEnded();
                });
            },
            [self, stamp, list, r, oneEnded](const RequestError &platformError) {
                // A cancelled block (-999) reports nothing; whoever cancelled looks after the
                // ending, as pauseLoad() and retryBlock() do.
                if (!self || self->generation() != stamp || list->ended || platformError.code() == -999)
                    return;
                // The failure is taken care of, by a later resend or by the end of the whole list,
                // so the block must not be counted here.
                if (self->retryBlock(r, stamp, list, platformError))
                    return;
                // A failure that is no stall ends this block alone. The remaining blocks still go
                // out, and afterRequest decides by the post.
                self->setError(ContextError::errorFromNumber(platformError.code()));
                logIfMask4("%s requestFailed %s", qUtf8Printable(self->description()),
                           qUtf8Printable(platformError.description()));
                // The end of the list follows every parse queued before it.
                ParseQueue::async([oneEnded] { fnd::mainAsync(oneEnded); });
            },
            timeout());
}

// A block the server left unanswered is sent again by itself, as long as a person would wait
// for it; past that the upload ends as failed at once (the blocks still queued could not finish
// it either) and goes on by itself the next time its row is shown.
bool Song::retryBlock(const KURLPtr &r, std::uint64_t stamp, const std::shared_ptr<BlockList> &list,
                      const RequestError &platformError) {
    // False hands the failure back to the caller, which counts the block as ended.
    if (!isStall(platformError.code()))
        return false;
    const double now = fnd::Scheduler::instance().now();
    // The clock runs across blocks and only a reply resets it. With a first failure at second 100,
    // the upload gives up at the first failure that comes `kStallPatience` or more after that.
    if (list->stallSince < 0)
        list->stallSince = now;
    if (now - list->stallSince >= kStallPatience) {
        appLog(QStringLiteral("%1 block unanswered for %2 s: giving up")
                   .arg(description())
                   .arg(int(now - list->stallSince)));
        setError(ContextError::errorFromNumber(platformError.code()));
        // Set before cancel(), so the failures it causes are dropped instead of counted. The
        // `m_stalledOut` flag below lets resumeAfterStall() tell this end from a pause by the
        // person.
        list->ended = true;
        m_stalledOut = true;
        cancel();   // the blocks still queued end with -999, which nobody reads now
        QPointer<Song> self(this);
        // Goes through the parse queue so that a reply already waiting there is read first; if it
        // holds the post, the upload still counts as successful.
        ParseQueue::async([self, stamp] {
            fnd::mainAsync([self, stamp] {
                if (self)
                    self->endBlockList(stamp);
            });
        });
        return true;
    }
    appLog(QStringLiteral("%1 block %2 unanswered (%3): sent again in %4 s")
               .arg(description(), r->postParameter.QVMStringForKey("block"))
               .arg(platformError.code())
               .arg(kStallRetryPause));
    setRetrying(true);
    QPointer<Song> self(this);
    // The pause may outlast the run: a song that is gone, a newer generation or an ended list
    // means the block is not sent again. The lambda holds the request until then.
    fnd::afterDelay(this, kStallRetryPause, [self, r, stamp, list] {
        if (self && self->generation() == stamp && !list->ended)
            self->sendBlock(r, stamp, list);
    });
    return true;
}

void Song::setRetrying(bool on) {
    // Only a change is reported, so the call after each block reply does not notify the rows when
    // nothing was being retried.
    if (m_retrying == on)
        return;
    // Changed before the report, so rows that react to it already read the new state.
    m_retrying = on;
    // The rows that show the upload follow the session's upload progress: tell them.
    if (m_action == Upload)
        SongQueue::shared().setUploadProgress(uid(), SongQueue::shared().getUploadProgress(uid()));
}

// Goes on only with an upload that gave up by itself and is still paused; pauseLoad() and upload()
// both clear the flag. The new attempt asks for a fresh block map, so blocks the server has kept
// are not sent again.
void Song::resumeAfterStall(Session *session) {
    if (!m_stalledOut || !isPaused())
        return;
    m_stalledOut = false;
    appLog(QStringLiteral("%1 goes on after a stall").arg(description()));
    upload(session, m_m_messageContent);
}

void Song::endBlockList(std::uint64_t stamp) {
    // The call was queued, so a newer run may have started since; ending that one here would cut
    // it short.
    if (generation() != stamp)
        return;
    setRetrying(false);
    const int s = error() ? 4 : 3;
    // For an upload afterRequest sets the final status by the post and answers true, even when `s`
    // is 4 because of a failed block. The lines below serve actions that leave the status to the
    // caller.
    if (!afterRequest(s) && context()) {
        if (s == 3)
            context()->setProcess(1.0f);
        context()->setStatus(s);
    }
    endedSelfOwned();
}
