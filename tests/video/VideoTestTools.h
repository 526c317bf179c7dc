#pragma once
// Helpers of the video tests (and the video benchmark): ffprobe's view of a movie, camera-like
// test frames, and finishing a movie writer.

#include <QJsonArray>
#include <QJsonObject>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace media {
class MovieWriter;
}

namespace vt {

// ffprobe -show_format -show_streams as JSON (empty when ffprobe fails).
QJsonObject probe(const QString &path);
// The packets of one stream: pts in the stream's time base, key flag and data hash.
struct Packet {
    std::int64_t pts = 0;
    double ptsTime = 0;
    bool key = false;
    QString hash;
};
std::vector<Packet> packets(const QString &path, const QString &streamSelector);
// A 480 x 480-style frame of the camera's test pattern (number n) with a little noise, so the
// encoder has real work.
QImage patternFrame(int width, int height, int n);
// Finishes the writer's movie and blocks until the writer reports the end; answers its status.
int finishAndWait(media::MovieWriter &writer);

}  // namespace vt
