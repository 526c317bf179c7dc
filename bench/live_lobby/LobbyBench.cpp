// The lobby's lists under load:
// - a grid of 3,000 rooms whose covers come from a local server on loopback, flung from top to
//   bottom at 60 points a frame (320 x 568 points at scale 2): main-thread time of each frame
//   (arrived covers, layout and render; goal under 4 ms), the main thread's own CPU time a frame
//   (what a loaded machine does not add to), and the most tiles alive at once, which should stay
//   within (visible rows + 1) x 3;
// - the local server's room search over 10,000 rooms on loopback: median and 95th percentile of
//   the reply in milliseconds (goal under 20 ms).
#include "BenchSmoke.h"
#include "DevServer.h"
#include "LiveRoomGrideCell.h"
#include "LiveRoomGrideTableView.h"
#include "ModelSupport.h"
#include "Room.h"
#include "ScrollBench.h"
#include "Value.h"
#include "Window.h"

#include <httplib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

QByteArray coverBytes() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(QColor(180, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_RoomGridFling(benchmark::State &state) {
    sv::dev::DevServer covers;
    const QByteArray cover = coverBytes();
    covers.setRoute("GET", "/cover.jpg", [cover](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.contentType = "image/jpeg";
        r.body = cover;
        return r;
    });
    if (!covers.start(0)) {
        state.SkipWithError("no cover server");
        return;
    }
    const int count = int(benchsupport::sized(3000, 60));
    std::vector<std::shared_ptr<Room>> rooms;
    for (int i = 0; i < count; ++i) {
        // Every room its own address, so every tile asks the server.
        const QString url = QStringLiteral("%1/cover.jpg?room=%2").arg(covers.baseUrl()).arg(i);
        const QJsonObject record{{"rid", QString::number(10000 + i)}, {"roomname", QStringLiteral("房间%1").arg(i)},
                                 {"usercount", QString::number(i % 97)}, {"needpwd", i % 5 == 0 ? "1" : "0"},
                                 {"img_path_m", url}, {"img_path_s", url}};
        auto room = ModelSupport::makeModel<Room>();
        room->fillFromRecord(fnd::Value::fromJson(QJsonDocument(record).toJson()));
        rooms.push_back(room);
    }
    std::vector<double> times, cpu;
    int liveTiles = 0;
    const int visibleRows = int(std::ceil(568.0 / LiveRoomGrideCell::kRowHeight));
    for (auto _ : state) {
        ui::Window window;
        auto *grid = new LiveRoomGrideTableView(window.bounds());
        grid->rooms() = rooms;
        window.addSubview(grid);
        grid->reloadData();
        QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
        const double end = grid->maximumOffset().y();
        const double step = benchsupport::smoke() ? std::max(60.0, end / 4 + 1) : 60.0;
        times.clear();
        cpu.clear();
        for (double y = 0; y <= end; y += step) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuMs();
            QCoreApplication::processEvents();   // the covers that arrived since the last frame
            grid->setContentOffset(QPointF(0, y));
            benchsupport::renderFrame(window, frame);
            times.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpu0);
            // Rows are made only when none waits for reuse: the tiles alive are at most those made.
            liveTiles = std::max(liveTiles, grid->cellsCreated() * 3);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    benchsupport::reportFrames(state, times);
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) {
        state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
        state.counters["cpu_p95_ms"] = cpu[size_t(cpu.size() * 0.95)];
    }
    state.counters["live_tiles_max"] = liveTiles;
    state.counters["tile_bound"] = (visibleRows + 1) * 3;
    covers.stop();
}
BENCHMARK(BM_RoomGridFling)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

// A rooms file of `count` rooms, owners among 500 users.
QString roomsFile(const QString &dir, int count) {
    QJsonArray rooms;
    for (int i = 0; i < count; ++i)
        rooms.append(QJsonObject{{"rid", QString::number(100000 + i)},
                                 {"audience", QString::number(i % 311)},
                                 {"name", QStringLiteral("歌房%1 evening %2").arg(i).arg(i % 13)},
                                 {"type", i % 2 ? "show" : "user"},
                                 {"maxuser", "50"},
                                 {"password", i % 9 == 0 ? "123" : ""},
                                 {"owner", QJsonObject{{"uid", QString::number(5000 + i % 500)},
                                                       {"name", QStringLiteral("房主%1").arg(i % 500)}}}});
    const QString path = dir + QStringLiteral("/rooms.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write(QJsonDocument(QJsonObject{{"rooms", rooms}}).toJson(QJsonDocument::Compact));
    return path;
}

void BM_RoomSearchOverTenThousandRooms(benchmark::State &state) {
    QTemporaryDir dir;
    qputenv("SV_DEVSERVER_ROOMS", roomsFile(dir.path(), int(benchsupport::sized(10000, 200))).toUtf8());
    sv::dev::DevServer server(QStringLiteral(SV_DEVSERVER_FIXTURES));
    const bool up = server.setDataDir(dir.path() + QStringLiteral("/state")) && server.start(0);
    qunsetenv("SV_DEVSERVER_ROOMS");
    if (!up) {
        state.SkipWithError("no server");
        return;
    }
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    // Names, owners and ids: words that find many rooms, few and one.
    const char *const words[] = {"evening%207", "%E6%88%BF%E4%B8%BB42", "104321", "nothing-like-it"};
    std::vector<double> times;
    int i = 0, found = 0;
    for (auto _ : state) {
        const std::string path = std::string("/api/content/live/searchroom?count=20&page=1&keywords=") + words[i++ % 4];
        QElapsedTimer t;
        t.start();
        auto res = client.Get(path);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!res || res->status != 200) {
            state.SkipWithError("search failed");
            break;
        }
        found = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("result").toObject()
                    .value("total").toString().toInt();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[size_t(times.size() * 0.95)];
    }
    state.counters["last_total"] = found;
    server.stop();
}
BENCHMARK(BM_RoomSearchOverTenThousandRooms)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(200, 4));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
