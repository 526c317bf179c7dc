// sonvela-devseed OUTDIR: makes the local API server's default song library and pictures, with
// no network: accompaniments synthesised by FFmpeg's lavfi sources (a plucked pentatonic tune
// over a bass and a fifth), word-timed ".lrcx" lyrics, and covers, faces and banners drawn by
// the picture generator. Writes OUTDIR/library/<category>/<singer> - <name>.{mp3,lrcx,jpg},
// OUTDIR/library/<category>/cover.jpg, OUTDIR/static/... and, when everything is made,
// OUTDIR/stamp. The build runs it once.

#include "RoomPictures.h"
#include "ServerPictures.h"
#include "SingerPhotos.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The strings are UTF-8: the category names a folder, and singer and name form the file stem. A
// song's position in kSongs also picks its length, tune and lyrics, so reordering the table
// changes them.
struct SeedSong {
    const char *category;
    const char *singer;
    const char *name;
};

// Our own names: three categories of eight.
const SeedSong kSongs[] = {
    {"流行", "林晓舟", "夏夜的风"},    {"流行", "林晓舟", "十字路口"},    {"流行", "苏念", "慢慢靠近"},
    {"流行", "苏念", "月光信箱"},      {"流行", "周一白", "星期八"},      {"流行", "周一白", "明天见"},
    {"流行", "夏米", "糖果色"},        {"流行", "夏米", "云朵旅行"},      {"民谣", "老陈", "小城车站"},
    {"民谣", "老陈", "南方的河"},      {"民谣", "木子", "麦田边"},        {"民谣", "木子", "旧吉他"},
    {"民谣", "远方乐队", "山那边"},    {"民谣", "远方乐队", "路过你的城"}, {"民谣", "青禾", "晚安朋友"},
    {"民谣", "青禾", "故乡的云"},      {"经典", "白鸽合唱团", "春天的歌"}, {"经典", "白鸽合唱团", "摇篮曲"},
    {"经典", "江南", "茉莉花开"},      {"经典", "江南", "渔舟"},          {"经典", "秋水", "小河淌水"},
    {"经典", "秋水", "送别"},          {"经典", "高山", "红蜻蜓"},        {"经典", "高山", "彩云追月"},
};

const char *const kWords[] = {"我们", "一起", "唱", "歌", "风", "吹过", "夜空", "星星", "闪烁", "心里", "的",
                              "梦", "慢慢", "走", "远方", "你", "笑", "阳光", "照", "在", "窗前", "河水",
                              "流", "向", "海", "花", "开", "春天", "又", "来"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// Minutes, seconds and hundredths, with the last millisecond digit cut off: 62505 gives
// "[01:02.50]".
QString timeTag(int ms) {
    return QStringLiteral("[%1:%2.%3]")
        .arg(ms / 60000, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms / 10 % 100, 2, 10, QChar('0'));
}

// A line every four seconds from the third on, each word timed from the line's start.
QString lyricFor(int index, const SeedSong &s, int durationMs) {
    QString out = QStringLiteral("[ti:%1]\n[ar:%2]\n").arg(QString::fromUtf8(s.name), QString::fromUtf8(s.singer));
    // Seeded from the index alone, so each run writes the same lyrics for a song.
    int seed = index * 7 + 3;
    // The last line must end its 3.5 seconds before the two-second fade-out. For a 30 second song,
    // start stays below 24500, which gives six lines, from 2500 to 22500.
    for (int start = 2500; start + 3500 < durationMs - 2000; start += 4000) {
        out += timeTag(start);
        const int words = 4 + seed % 4;
        // Four to seven words share 3200 ms, so each gets from 800 down to 457 ms; the tag's
        // length is 40 ms shorter, leaving a small gap before the next word.
        const int each = 3200 / words;
        for (int w = 0; w < words; ++w) {
            // The product needs 64 bits. The mask keeps seed from going negative, which both
            // remainders rely on: one indexes kWords, the other sets the next line's word count.
            seed = int((qint64(seed) * 1103515245 + 12345) & 0x7fffffff);
            out += QStringLiteral("<%1,%2>%3").arg(w * each).arg(each - 40).arg(QString::fromUtf8(kWords[seed % kWordCount]));
        }
        out += u'\n';
    }
    return out;
}

QStringList ffmpegArgs(int index, const SeedSong &s, int durationS, const QString &target) {
    static const int kBase[] = {220, 247, 262, 294, 330, 349};
    const int base = kBase[index % 6];
    const double beats = 1.6 + 0.15 * (index % 6);
    const int step = 1 + index % 4;
    // Register 0 holds the scale degree, 0 to 4, moved by step on each beat and by one more every
    // eight beats. Degrees become 0, 2, 4, 7 and 9 semitones, so with base 220 degree 3 sounds at
    // about 330 Hz. The exp term restarts on every beat, which makes the pluck. The three
    // amplitudes add up to 0.48, so the sum can't clip.
    const QString expr =
        QStringLiteral("st(0,mod(floor(t*%1)*%2+floor(t*%1/8),5));"
                       "0.3*sin(2*PI*%3*pow(2,(2*ld(0)+gte(ld(0),3))/12)*t)*exp(-3*mod(t*%1,1))"
                       "+0.12*sin(2*PI*%4*t)+0.06*sin(2*PI*%5*t)")
            .arg(beats)
            .arg(step)
            .arg(base)
            .arg(base / 2)
            .arg(base * 3 / 2);
    // No shell is involved: the single quotes round the expression are for FFmpeg's filter parser,
    // which would otherwise split it at its commas.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("aevalsrc=exprs='%1':s=16000:d=%2").arg(expr).arg(durationS),
                     QStringLiteral("-af"),
                     QStringLiteral("afade=t=in:d=1,afade=t=out:st=%1:d=2").arg(durationS - 2),
                     QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("2"),
                     QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k")};
    // Half the songs carry their names as tags, the other half only in the file name.
    if (index % 2 == 0)
        args << QStringLiteral("-metadata") << QStringLiteral("title=") + QString::fromUtf8(s.name)
             << QStringLiteral("-metadata") << QStringLiteral("artist=") + QString::fromUtf8(s.singer);
    // FFmpeg applies output options to the file named after them, so the target has to come last.
    args << target;
    return args;
}

bool writeText(const QString &path, const QString &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sonvela-devseed OUTDIR\n");
        return 2;
    }
    const QString out = QFile::decodeName(argv[1]);
    // Removed before anything is drawn, so a run that stops half-way leaves no stamp from an
    // earlier one.
    QFile::remove(out + QStringLiteral("/stamp"));
    drawServerPictures(out + QStringLiteral("/static"));
    drawRoomPictures(out + QStringLiteral("/static"));
    // The face of the rooms' system lines.
    drawSongCover(out + QStringLiteral("/static/system.jpg"), 5, QStringLiteral("系统"), QString());
    // The room people's album photos (the server gives each of them some).
    drawSingerPhotos(out + QStringLiteral("/static/singers"));

    struct Job {
        QStringList args;
        QString target;
    };
    std::deque<Job> jobs;
    int index = 0;
    for (const SeedSong &s : kSongs) {
        const QString dir = out + QStringLiteral("/library/") + QString::fromUtf8(s.category);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "sonvela-devseed: cannot make %s\n", qPrintable(dir));
            return 1;
        }
        // Only the first song of a category draws it; the later ones, and later runs over the same
        // folder, find the file there.
        if (!QFile::exists(dir + QStringLiteral("/cover.jpg")))   // the category's own picture
            drawSongCover(dir + QStringLiteral("/cover.jpg"), index + 3, QString::fromUtf8(s.category), QString());
        const QString stem = dir + u'/' + QString::fromUtf8(s.singer) + QStringLiteral(" - ") + QString::fromUtf8(s.name);
        // Spreads the lengths without randomness: indexes 0, 1 and 2 give 30, 67 and 43 seconds.
        const int durationS = 30 + (index * 37) % 61;   // 30 to 90 seconds
        if (!writeText(stem + QStringLiteral(".lrcx"), lyricFor(index, s, durationS * 1000))) {
            std::fprintf(stderr, "sonvela-devseed: cannot write %s.lrcx\n", qPrintable(stem));
            return 1;
        }
        drawSongCover(stem + QStringLiteral(".jpg"), index, QString::fromUtf8(s.name), QString::fromUtf8(s.singer));
        jobs.push_back({ffmpegArgs(index, s, durationS, stem + QStringLiteral(".mp3")), stem + QStringLiteral(".mp3")});
        ++index;
    }

    // A few encoders at a time.
    std::vector<std::pair<std::unique_ptr<QProcess>, QString>> running;
    bool failed = false;
    // Up to four encoders run at once, and the oldest is waited for first. A later one that ends
    // sooner keeps its slot until its turn comes.
    while (!jobs.empty() || !running.empty()) {
        while (!jobs.empty() && running.size() < 4) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral("ffmpeg"), jobs.front().args);
            running.emplace_back(std::move(p), jobs.front().target);
            jobs.pop_front();
        }
        auto &[process, target] = running.front();
        // The wait also fails when ffmpeg can't be started. Its two minutes count from here, not
        // from the process's start.
        if (!process->waitForFinished(120000) || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
            std::fprintf(stderr, "sonvela-devseed: ffmpeg failed on %s\n", qPrintable(target));
            failed = true;
        }
        // Ends the life of process and target, which refer into this element. Destroying a
        // QProcess that is still running, as after a timeout, kills it.
        running.erase(running.begin());
    }
    // Checked only after the queue is empty, so one run names every song that failed.
    if (failed)
        return 1;
    if (!writeText(out + QStringLiteral("/stamp"), QStringLiteral("%1 songs\n").arg(index)))
        return 1;
    return 0;
}
