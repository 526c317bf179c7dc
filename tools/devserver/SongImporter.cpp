/*
 * Walks a folder tree and turns its playable files into song records. scan() goes through the
 * folders with its own stack, groups the files of a folder by name without extension, and hands
 * those that are neither lyric nor picture to probe(), which has FFmpeg measure and trial-decode
 * them. What passes is completed from its file name, from lyricText() and from a picture beside
 * it. Refusals go through skip(), which counts them and warns, so one bad file does not end the
 * scan. The records are sorted at the end, since neither the listing nor the stack gives a stable
 * order.
 */
#include "SongImporter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

namespace sv::dev {
namespace {

namespace fs = std::filesystem;

// A name the database and the replies can carry: valid UTF-8 without control characters.
bool utf8Name(const std::string &bytes, QString *out) {
    // Stateless makes a sequence cut off at the end count as an error too, instead of being held
    // back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20)
            return false;
    *out = text;
    return true;
}

// Bytes that are not UTF-8 become replacement characters, so even a name refused by utf8Name() can
// be shown.
QString shown(const fs::path &p) {
    // A path for a warning line, whatever bytes it holds.
    return QString::fromUtf8(QByteArray::fromStdString(p.string()));
}

bool isLyric(const QString &ext) {
    return ext == QLatin1String("lrc") || ext == QLatin1String("lrcx");
}

bool isPicture(const QString &ext) {
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png");
}

// With no flags the key matches whole but in any letter case, so "TITLE" is found for "title". A
// missing tag gives an empty string, which is what the callers test for their fallbacks.
QString tag(AVDictionary *dict, const char *key) {
    const AVDictionaryEntry *e = av_dict_get(dict, key, nullptr, 0);
    return e && e->value ? QString::fromUtf8(e->value).trimmed() : QString();
}

// FFmpeg's free functions take the address of the pointer and null it; here that is the deleter's
// own copy. These deleters let the early returns below release everything.
struct FormatCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

// True when the stream's decoder turns one of the file's first packets into a frame.
bool decodesFrame(AVFormatContext *fmt, int stream) {
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecCloser> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), fmt->streams[stream]->codecpar) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    // The limit counts packets of all streams, so a file whose audio comes late costs at most 64
    // reads.
    for (int read = 0; read < 64 && av_read_frame(fmt, packet.get()) >= 0; ++read) {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(ctx.get(), packet.get()) : 0;
        // The packet is reused, so its data must be released before the next read, also when it
        // belongs to another stream.
        av_packet_unref(packet.get());
        // A packet the decoder refuses does not condemn the file: the next one is tried.
        if (!ours || sent < 0)
            continue;
        // Failure here often just means that the decoder wants more input before its first frame,
        // so the loop reads on.
        if (avcodec_receive_frame(ctx.get(), frame.get()) >= 0)
            return true;
    }
    return false;
}

}  // namespace

// FFmpeg's log level is global: making an importer quiets FFmpeg for the whole process.
SongImporter::SongImporter(Sink warn) : warn_(std::move(warn)) {
    // Junk files make the demuxers talk; the warning line says what matters.
    av_log_set_level(AV_LOG_FATAL);
}

// Counts even without a sink. The count runs on over several scans and includes folders and lyric
// files, not just refused songs.
void SongImporter::skip(const QString &path, const QString &why) {
    ++skipped_;
    if (warn_)
        warn_(QStringLiteral("library: skipped %1: %2").arg(path, why));
}

// Writes length, name and singer into the song; scan() sets the rest. The song may be partly
// filled when this returns false, so the caller must drop it then.
bool SongImporter::probe(const QString &path, Song *song, QString *why) const {
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        *why = QStringLiteral("not a media file FFmpeg reads");
        return false;
    }
    // Ownership starts after a successful open, because a failed open leaves nothing to close.
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) {
        *why = QStringLiteral("no stream information");
        return false;
    }
    const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) {
        *why = QStringLiteral("no audio stream");
        return false;
    }
    // The container's length is in microseconds: 215500000 / 1000 gives 215500 ms. An unknown
    // length is negative and becomes 0, which leads to the stream's own length below.
    qint64 durationMs = fmt->duration > 0 ? fmt->duration / (AV_TIME_BASE / 1000) : 0;
    const AVStream *s = fmt->streams[stream];
    // The stream counts in its own time base: 441000 ticks of 1/44100 s give about 10000 ms.
    if (durationMs <= 0 && s->duration > 0)
        durationMs = qint64(double(s->duration) * av_q2d(s->time_base) * 1000.0);
    if (durationMs <= 0) {
        *why = QStringLiteral("no length");
        return false;
    }
    song->durationMs = durationMs;
    song->name = tag(fmt->metadata, "title");
    song->singer = tag(fmt->metadata, "artist");
    // Some containers, such as Ogg, keep the tags on the stream and not on the file.
    if (song->name.isEmpty())
        song->name = tag(s->metadata, "title");
    if (song->singer.isEmpty())
        song->singer = tag(s->metadata, "artist");
    // Comes last because it is the costly check and moves the read position of the file.
    if (!decodesFrame(fmt.get(), stream)) {
        *why = QStringLiteral("the audio does not decode");
        return false;
    }
    return true;
}

QString SongImporter::lyricText(const QByteArray &bytes, QString *why) {
    QString text;
    auto decode = [&](QStringDecoder decoder, QByteArrayView view) {
        // GB18030 is not available in every Qt build; without it the text counts as undecodable.
        if (!decoder.isValid())
            return false;
        text = decoder(view);
        return !decoder.hasError();
    };
    bool ok = false;
    // The order matters. A byte-order mark settles the encoding, and the UTF-16 decoder takes the
    // byte order from it. Without one, strict UTF-8 goes before GB18030, since GB18030 text seldom
    // passes as UTF-8 while UTF-8 text can pass as GB18030.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        ok = decode(QStringDecoder(QStringDecoder::Utf16), bytes);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        ok = decode(QStringDecoder(QStringDecoder::Utf8), QByteArrayView(bytes.constData() + 3, bytes.size() - 3));
    else
        ok = decode(QStringDecoder(QStringDecoder::Utf8), bytes) || decode(QStringDecoder("GB18030"), bytes);
    if (!ok) {
        *why = QStringLiteral("lyric file in an encoding that is neither UTF-8, UTF-16 nor GB18030");
        return QString();
    }
    // Catches UTF-16 without a byte-order mark: its Latin letters and digits pass as UTF-8 with a
    // NUL beside each.
    if (text.contains(QChar(0))) {
        *why = QStringLiteral("lyric file holds NUL characters");
        return QString();
    }
    // One matching line is enough: "[01:23.45]" counts, while "[ti:Name]" and "[01:23]", which has
    // no fraction, do not.
    static const QRegularExpression timeTag(QStringLiteral("^\\s*\\[\\d{1,4}:\\d{1,2}\\.\\d{1,3}\\]"),
                                            QRegularExpression::MultilineOption);
    if (!timeTag.match(text).hasMatch()) {
        *why = QStringLiteral("lyric file without a single time tag");
        return QString();
    }
    return text;
}

std::vector<SongImporter::Song> SongImporter::scan(const QString &rootText) {
    std::vector<Song> songs;
    const fs::path root = fs::path(QFile::encodeName(rootText).toStdString());
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        skip(rootText, QStringLiteral("no such folder"));
        return songs;
    }
    // Folders by device and inode: a link back to a folder already seen is a loop.
    QSet<QPair<quint64, quint64>> seen;
    struct Pending {
        fs::path dir;
        QString relative;
        int depth;
    };
    std::vector<Pending> stack{{root, QString(), 0}};
    // Counts entries over the whole tree, including folders, hidden names and refused ones. Past
    // the limit the current folder's files read so far still become songs, but the folders left on
    // the stack are not opened.
    int entries = 0;
    bool overflow = false;
    while (!stack.empty() && !overflow) {
        Pending at = std::move(stack.back());
        stack.pop_back();
        struct stat st {};
        // stat() follows links, so a linked folder gets the identity of its target and the loop
        // check can recognise it.
        if (::stat(at.dir.c_str(), &st) != 0) {
            skip(shown(at.dir), QStringLiteral("cannot be read"));
            continue;
        }
        const QPair<quint64, quint64> id{quint64(st.st_dev), quint64(st.st_ino)};
        if (seen.contains(id)) {
            skip(shown(at.dir), QStringLiteral("a link to a folder already read (a loop)"));
            continue;
        }
        seen.insert(id);
        // Files of this folder by lower-case extension, per stem.
        std::map<QString, std::map<QString, fs::path>> byStem;
        std::vector<std::pair<QString, fs::path>> subdirs;
        fs::directory_iterator it(at.dir, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            skip(shown(at.dir), QStringLiteral("folder cannot be listed"));
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            if (++entries > kMaxFiles) {
                skip(shown(at.dir), QStringLiteral("more than %1 entries: the rest is not read").arg(kMaxFiles));
                overflow = true;
                break;
            }
            const fs::path p = it->path();
            QString name;
            if (!utf8Name(p.filename().string(), &name)) {
                skip(shown(p), QStringLiteral("its name is not UTF-8"));
                continue;
            }
            // Hidden entries are passed over without a warning, though they count towards the
            // limit.
            if (name.startsWith(u'.'))
                continue;
            std::error_code typeError;
            if (it->is_directory(typeError)) {
                subdirs.emplace_back(name, p);
                continue;
            }
            if (!it->is_regular_file(typeError)) {
                skip(shown(p), QStringLiteral("not a regular file"));
                continue;
            }
            // Splits at the last dot: "a.b.MP3" gives stem "a.b" and extension "mp3". A name
            // without a dot keeps an empty extension and is still probed.
            const int dot = name.lastIndexOf(u'.');
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();
            byStem[stem][ext] = p;
        }
        for (auto &[name, p] : subdirs) {
            // The root has depth 0, so folders down to depth 16 are read and one at depth 17 is
            // refused.
            if (at.depth + 1 > kMaxDepth) {
                skip(shown(p), QStringLiteral("nested deeper than %1 folders").arg(kMaxDepth));
                continue;
            }
            stack.push_back({p, at.relative.isEmpty() ? name : at.relative + u'/' + name, at.depth + 1});
        }
        for (auto &[stem, files] : byStem) {
            for (auto &[ext, p] : files) {
                // Lyrics and pictures are picked up below through their song. Two audio files of
                // one stem, such as "a.mp3" and "a.flac", become two songs sharing them.
                if (isLyric(ext) || isPicture(ext))
                    continue;
                Song song;
                song.path = QFile::decodeName(QByteArray::fromStdString(p.string()));
                song.relative = at.relative.isEmpty() ? stem + u'.' + ext : at.relative + u'/' + stem + u'.' + ext;
                if (ext.isEmpty())
                    song.relative.chop(1);
                // "Pop/2020" gives "Pop"; at the root the relative path is empty and so is the
                // category.
                song.category = at.relative.section(u'/', 0, 0);
                song.format = ext;
                std::error_code sizeError;
                // A failed size query returns the largest unsigned value, which becomes -1 here
                // and is turned away below.
                song.size = qint64(fs::file_size(p, sizeError));
                struct stat fileStat {};
                if (::stat(p.c_str(), &fileStat) == 0)
                    song.modified = qint64(fileStat.st_mtime);
                QString why;
                if (song.size <= 0 || !probe(song.path, &song, &why)) {
                    skip(song.path, song.size <= 0 ? QStringLiteral("empty file") : why);
                    continue;
                }
                // "singer - name" when the tags say nothing.
                const int dash = stem.indexOf(QLatin1String(" - "));
                // Splits at the first " - ": "A - B - C" gives singer "A" and name "B - C". Name
                // and singer fall back separately, so a title tag can go with a singer from the
                // file name.
                if (song.name.isEmpty())
                    song.name = dash > 0 ? stem.mid(dash + 3).trimmed() : stem;
                if (song.singer.isEmpty())
                    song.singer = dash > 0 ? stem.left(dash).trimmed() : QStringLiteral("未知歌手");
                for (const char *lyricExt : {"lrcx", "lrc"}) {
                    const auto lyric = files.find(QLatin1String(lyricExt));
                    if (lyric == files.end())
                        continue;
                    const QString lyricPath = QFile::decodeName(QByteArray::fromStdString(lyric->second.string()));
                    QFile f(lyricPath);
                    // The size is checked before opening, so an oversized file is never loaded
                    // into memory.
                    if (f.size() > kMaxLyricBytes || !f.open(QIODevice::ReadOnly)) {
                        skip(lyricPath, f.size() > kMaxLyricBytes ? QStringLiteral("lyric file too large")
                                                                  : QStringLiteral("lyric file cannot be read"));
                        continue;
                    }
                    song.lyric = lyricText(f.readAll(), &why);
                    // Null is lyricText()'s sign of refusal. The loop then goes on, so a broken
                    // ".lrcx" still leaves the ".lrc" its chance.
                    if (song.lyric.isNull()) {
                        skip(lyricPath, why);
                        continue;
                    }
                    song.wordTimed = QLatin1String(lyricExt) == QLatin1String("lrcx");
                    break;
                }
                // The first extension found wins. Just the path is stored; the picture is not
                // opened here.
                for (const char *pictureExt : {"jpg", "jpeg", "png"}) {
                    const auto picture = files.find(QLatin1String(pictureExt));
                    if (picture != files.end()) {
                        song.cover = QFile::decodeName(QByteArray::fromStdString(picture->second.string()));
                        break;
                    }
                }
                songs.push_back(std::move(song));
            }
        }
    }
    std::sort(songs.begin(), songs.end(), [](const Song &a, const Song &b) { return a.relative < b.relative; });
    return songs;
}

}  // namespace sv::dev
