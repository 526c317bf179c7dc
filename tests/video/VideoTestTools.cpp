/*
 * Runs ffprobe and parses its JSON so tests can check what a movie holds, makes repeatable noisy
 * pictures, and turns a movie writer's callback-style finish into a blocking call. A failed
 * ffprobe run gives an empty result, so callers check sizes before indexing.
 */
#include "VideoTestTools.h"

#include "CameraSource.h"
#include "MediaTestTools.h"
#include "MovieWriter.h"

#include <QJsonDocument>

#include <condition_variable>
#include <mutex>
#include <random>

namespace vt {

QJsonObject probe(const QString &path) {
    QByteArray out;
    if (mt::run("ffprobe", {"-v", "error", "-of", "json", "-show_format", "-show_streams", path}, &out) != 0)
        return {};
    return QJsonDocument::fromJson(out).object();
}

std::vector<Packet> packets(const QString &path, const QString &streamSelector) {
    QByteArray out;
    std::vector<Packet> list;
    if (mt::run("ffprobe", {"-v", "error", "-of", "json", "-select_streams", streamSelector, "-show_packets",
                            "-show_data_hash", "MD5", path},
                &out) != 0)
        return list;
    for (const QJsonValue &v : QJsonDocument::fromJson(out).object().value("packets").toArray()) {
        const QJsonObject p = v.toObject();
        list.push_back({p.value("pts").toVariant().toLongLong(), p.value("pts_time").toString().toDouble(),
                        p.value("flags").toString().startsWith('K'), p.value("data_hash").toString()});
    }
    return list;
}

QImage patternFrame(int width, int height, int n) {
    media::CameraFrame frame;
    frame.width = width;
    frame.height = height;
    media::CameraSource::drawPattern(frame, std::uint64_t(n));
    // Seeded by n, so the same n and size give the same noise.
    std::mt19937 rng{static_cast<unsigned>(n)};
    std::uniform_int_distribution<int> noise(-12, 12);
    // Unclamped, 250 + 12 = 262 would wrap to 6.
    for (auto &b : frame.rgb)
        b = std::uint8_t(std::clamp(int(b) + noise(rng), 0, 255));
    // The QImage only wraps frame.rgb, which dies on return, hence the deep copy.
    return QImage(frame.rgb.data(), width, height, width * 3, QImage::Format_RGB888).copy();
}

int finishAndWait(media::MovieWriter &writer) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int status = 0;
    writer.finishRecording([&](int s) {
        std::lock_guard<std::mutex> lock(m);
        status = s;
        done = true;
        // Notified under the lock, so the waiter cannot return and destroy cv during this call.
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    // The flag covers a callback that ran before this wait; there is no timeout.
    cv.wait(lock, [&] { return done; });
    return status;
}

}  // namespace vt
