/*
 * Finds the playable audio files below a folder and reads their labels and length with FFmpeg. A
 * file counts only if a frame of it really decodes. scan() does the walk on the calling thread;
 * query() runs it on a worker and hands the items to the main thread in batches. Worker and main
 * thread share a Run, and a delivery is ignored once its Run is stopped or replaced. cancel() sets
 * the stop flag and joins the worker, and a new query begins with it.
 */
#include "MusicLibrary.h"

#include "Dispatch.h"
#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace fs = std::filesystem;

namespace media {

namespace {

// The root has depth 0, so the deepest folder walked has depth 63.
constexpr int kMusicMaxDepth = 64;              // folders nested deeper than this are not walked
constexpr int kMusicMaxTagLength = 256;         // a broken tag never gives a runaway label
constexpr int kMusicMaxPackets = 64;    // enough to reach the first frame of any real file
constexpr size_t kMusicBatchSize = 64;
constexpr auto kMusicBatchInterval = std::chrono::milliseconds(100);

// FFmpeg polls this during blocking reads, and a non-zero answer aborts the call. With a null
// flag, as readItem() passes, nothing interrupts the read.
int musicScanInterrupted(void *opaque) {
    const auto *stop = static_cast<const std::atomic<bool> *>(opaque);
    return stop && stop->load() ? 1 : 0;
}

// A tag as a one-line label: control characters become spaces, the length is bounded.
QString musicCleanTag(const char *raw) {
    // A missing tag gives an empty label, which is what musicReadItem() tests before trying its
    // fallbacks.
    if (!raw)
        return QString();
    QString text = QString::fromUtf8(raw);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    // Runs of spaces become one and the ends are trimmed, so a tag of "A", two line breaks and "B"
    // reads "A B".
    text = text.simplified();
    if (text.size() > kMusicMaxTagLength)
        text.truncate(kMusicMaxTagLength);
    return text;
}

// A file name as a label: UTF-8 when it is, else read as Latin-1 (older systems' names).
QString musicNameLabel(const std::string &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArray::fromStdString(bytes));
    // The byte E9 followed by a space is not valid UTF-8; read as Latin-1 it is "é".
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return musicCleanTag(text.toUtf8().constData());
}

// A URL that reaches the file at `path`, whatever bytes its name holds: a name that is no text
// is reached through a link named by its digest. The links live in the app's own folder, never in
// the temporary folder every user shares, where another user could make the folder first and put
// links of his own in it.
QUrl musicUrlFor(const std::string &path) {
    const QString text = QFile::decodeName(QByteArray::fromStdString(path));
    // Only a name that survives decoding and encoding unchanged can be put in a URL directly;
    // otherwise the URL would point to a different name.
    if (QFile::encodeName(text).toStdString() == path)
        return QUrl::fromLocalFile(text);
    const QString folder = fnd::paths::tmp() + QStringLiteral("/music-links");
    if (!QDir().mkpath(folder))
        return QUrl();
    // The digest of the whole path gives the same file the same link each time. The extension is
    // kept so the type can still be told from the name.
    const QByteArray id = QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha1).toHex();
    const QString link = folder + u'/' + QString::fromLatin1(id) + QString::fromStdString(fs::path(path).extension().string());
    std::error_code ec;
    // Creating a link fails where one exists, so the old one goes first. An error here does not
    // matter, as the next call sets ec anew.
    fs::remove(QFile::encodeName(link).toStdString(), ec);
    fs::create_symlink(path, QFile::encodeName(link).toStdString(), ec);
    return ec ? QUrl() : QUrl::fromLocalFile(link);
}

// Looks in the container first, then on the stream, and treats an empty value as missing. The text
// belongs to the format context, so it must be copied before that is closed.
const char *musicTag(AVFormatContext *fmt, int stream, const char *key) {
    if (const AVDictionaryEntry *e = av_dict_get(fmt->metadata, key, nullptr, 0); e && e->value && *e->value)
        return e->value;
    // Ogg and some other containers keep the comments on the stream.
    if (stream >= 0) {
        if (const AVDictionaryEntry *e = av_dict_get(fmt->streams[stream]->metadata, key, nullptr, 0); e && e->value && *e->value)
            return e->value;
    }
    return nullptr;
}

// True when the stream gives at least one decoded frame.
bool musicDecodesAFrame(AVFormatContext *fmt, int stream, const AVCodec *codec) {
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    bool ok = avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar) >= 0 && avcodec_open2(ctx, codec, nullptr) >= 0;
    bool decoded = false;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    for (int n = 0; ok && !decoded && pkt && frame && n < kMusicMaxPackets;) {
        const int r = av_read_frame(fmt, pkt);
        if (r < 0) {
            // A short file can end before the decoder has given anything out, so the null packet
            // makes it release what it still holds.
            avcodec_send_packet(ctx, nullptr);   // drain what the decoder holds
            decoded = avcodec_receive_frame(ctx, frame) >= 0 && frame->nb_samples > 0;
            break;
        }
        if (pkt->stream_index == stream) {
            // Only packets of the chosen stream count, so cover art or video packets do not use up
            // the limit. A packet that fails to decode just leads on to the next.
            ++n;
            if (avcodec_send_packet(ctx, pkt) >= 0 && avcodec_receive_frame(ctx, frame) >= 0 && frame->nb_samples > 0)
                decoded = true;
        }
        av_packet_unref(pkt);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return decoded;
}

bool musicReadItem(const std::string &path, MusicLibraryItem *item, const std::atomic<bool> *stop) {
    AVFormatContext *fmt = avformat_alloc_context();
    if (!fmt)
        return false;
    // The context is allocated by hand so that the callback is in place before the file is opened,
    // and opening can be interrupted too.
    fmt->interrupt_callback.callback = musicScanInterrupted;
    fmt->interrupt_callback.opaque = const_cast<std::atomic<bool> *>(stop);
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;   // frees the context on failure
    bool ok = false;
    const AVCodec *codec = nullptr;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream >= 0 && codec) {
            const AVCodecParameters *par = fmt->streams[stream]->codecpar;
            // Decoding moves the read position, which does no harm: the tags and the duration used
            // below were gathered before it.
            if (par->sample_rate > 0 && par->ch_layout.nb_channels > 0 && musicDecodesAFrame(fmt, stream, codec)) {
                ok = true;
                // A null item asks only whether the file can be played.
                if (item) {
                    item->path = path;
                    item->title = musicCleanTag(musicTag(fmt, stream, "title"));
                    if (item->title.isEmpty())
                        item->title = musicNameLabel(fs::path(path).stem().string());
                    item->artist = musicCleanTag(musicTag(fmt, stream, "artist"));
                    if (item->artist.isEmpty())
                        item->artist = musicCleanTag(musicTag(fmt, stream, "album_artist"));
                    // FFmpeg counts in microseconds here: 215500000 becomes 215.5 seconds. An
                    // unknown duration is negative and becomes 0.
                    item->duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
                    item->assetURL = musicUrlFor(path);
                    // Without a URL that reaches it, the file is left out even though it decodes.
                    ok = !item->assetURL.isEmpty();
                }
            }
        }
    }
    avformat_close_input(&fmt);
    return ok;
}

}  // namespace

// Held through shared pointers by the library, the worker and each posted delivery, so it outlives
// whichever ends first. The mutex guards pending and posted; stop is atomic and read without it.
struct MusicLibrary::Run {
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<MusicLibraryItem> pending;
    bool posted = false;   // a delivery is on its way to the main thread
};

MusicLibrary::MusicLibrary(QObject *parent) : QObject(parent) {}

MusicLibrary::~MusicLibrary() { cancel(); }

QString MusicLibrary::musicDirectory() {
    const QString configured = qEnvironmentVariable("SV_MUSIC_DIR");
    if (!configured.isEmpty())
        return configured;
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return xdg.isEmpty() ? QDir::home().filePath(QStringLiteral("Music")) : xdg;
}

bool MusicLibrary::readItem(const std::string &path, MusicLibraryItem *item) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))   // never open a FIFO or a device: it could block
        return false;
    return musicReadItem(path, item, nullptr);
}

std::vector<MusicLibraryItem> MusicLibrary::scan(const QString &root, const std::function<void(const MusicLibraryItem &)> &each,
                                                 const std::atomic<bool> *stop) {
    std::vector<MusicLibraryItem> items;
    std::set<fs::path> seenFolders;
    std::set<fs::path> seenFiles;
    struct Folder {
        fs::path path;
        int depth;
    };
    std::vector<Folder> stack;
    std::error_code ec;
    const fs::path start = fs::canonical(fs::path(QFile::encodeName(root).toStdString()), ec);
    if (ec || !fs::is_directory(start, ec))
        return items;
    // The root counts as seen, so a link leading back to it is not walked again. Canonical paths
    // in both sets end link cycles and list a file reached by two links once.
    seenFolders.insert(start);
    stack.push_back({start, 0});
    while (!stack.empty() && !(stop && stop->load())) {
        const Folder folder = stack.back();
        stack.pop_back();
        std::vector<fs::path> entries;
        // Names starting with a dot are skipped. An error ends the listing of this folder only:
        // the entries read so far are kept and the walk goes on.
        for (fs::directory_iterator it(folder.path, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] != '.')
                entries.push_back(it->path());
        }
        ec.clear();
        // Directory order is unspecified; sorting makes the result repeatable.
        std::sort(entries.begin(), entries.end());
        // Subfolders wait until the files of this folder are read. They go on the stack in
        // reverse, b before a, so that a and everything below it comes before b.
        std::vector<fs::path> subfolders;
        for (const fs::path &entry : entries) {
            if (stop && stop->load())
                break;
            std::error_code e;
            const fs::file_status st = fs::status(entry, e);   // follows links; a dangling one fails
            if (e)
                continue;
            const fs::path real = fs::canonical(entry, e);
            if (e)
                continue;
            if (fs::is_directory(st)) {
                if (folder.depth + 1 < kMusicMaxDepth && seenFolders.insert(real).second)
                    subfolders.push_back(real);
            } else if (fs::is_regular_file(st) && seenFiles.insert(real).second) {
                MusicLibraryItem item;
                // Read by the entry's own path, not the resolved one, so a linked file without a
                // title tag is labelled with the link's name.
                if (musicReadItem(entry.string(), &item, stop)) {
                    if (each)
                        each(item);
                    items.push_back(std::move(item));
                }
            }
        }
        // Walk the subfolders in name order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back({*it, folder.depth + 1});
    }
    return items;
}

// Blocks until the worker has ended; the flag also interrupts FFmpeg's reads, which keeps the wait
// short. Deliveries already posted find another run_ and do nothing.
void MusicLibrary::cancel() {
    if (run_)
        run_->stop = true;
    if (thread_.joinable())
        thread_.join();
    run_.reset();
}

bool MusicLibrary::isRunning() const { return run_ != nullptr; }

void MusicLibrary::query(const QString &root, Batch batch) {
    cancel();
    auto run = std::make_shared<Run>();
    run_ = run;
    QPointer<MusicLibrary> self(this);
    // Hands what has been read to the main thread; `finished` ends the run there.
    auto deliver = [self, run, batch](bool finished) {
        fnd::mainAsync([self, run, batch, finished] {
            // Runs on the main thread, where the library may be gone, or a cancel or newer query
            // may have replaced this run since the delivery was posted.
            if (!self || self->run_ != run || run->stop)
                return;
            std::vector<MusicLibraryItem> items;
            {
                std::lock_guard<std::mutex> g(run->lock);
                // Takes everything gathered up to now, including items added after the delivery
                // was posted. Clearing posted lets the worker ask for the next one.
                items.swap(run->pending);
                run->posted = false;
            }
            // The run is closed before the callback, so inside it isRunning() is already false and
            // a new query() can be started. Posting this delivery was the worker's last step, so
            // the join hardly waits.
            if (finished) {
                if (self->thread_.joinable())
                    self->thread_.join();
                self->run_.reset();
            }
            batch(std::move(items), finished);
        });
    };
    thread_ = std::thread([run, root, deliver] {
        auto last = std::chrono::steady_clock::now();
        bool first = true;
        scan(root, [&](const MusicLibraryItem &item) {
            bool post = false;
            {
                std::lock_guard<std::mutex> g(run->lock);
                run->pending.push_back(item);
                const auto now = std::chrono::steady_clock::now();
                // The first item goes out at once; after that 64 waiting items or 100 ms since the
                // last post are enough. While a delivery is pending nothing more is posted, so a
                // busy main thread gets larger batches instead of a growing line of calls. Time is
                // checked only when an item arrives.
                if (!run->posted && (first || run->pending.size() >= kMusicBatchSize || now - last >= kMusicBatchInterval)) {
                    run->posted = post = true;
                    last = now;
                    first = false;
                }
            }
            if (post)
                deliver(false);
        }, &run->stop);
        // Posted even when nothing is left over, so the last batch may be empty; its finished flag
        // is what ends the run.
        deliver(true);
    });
}

}  // namespace media
