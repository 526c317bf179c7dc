// Room administration:
// - the family settings form's rows: the restriction reply (three lists of 100 values) read,
//   made into option rows beside the form's other sections, and the table drawn offscreen at
//   320 x 568 points, scale 2 (goal: under 16 ms);
// - a 4000 x 3000 cover picked, made into the cover (capped, JPEG of quality 0.5) and sent with a
//   room edit to the local server over loopback: time a cover and the process's peak resident
//   memory (goals: 300 ms, 200 MB).
#include "Account.h"
#include "BenchSmoke.h"
#include "CoverPicture.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "ManageTableView.h"
#include "NewManageRoomViewController.h"
#include "ParseQueue.h"
#include "Room.h"
#include "ScrollBench.h"
#include "Session.h"
#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFRadioItem.h"
#include "TFTableViewManager.h"
#include "TFTextItem.h"
#include "Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// The figure is the highest resident size the process has had since it started, not what is in use
// now, so it also holds whatever ran before the call. Linux gives ru_maxrss in kilobytes, hence
// the single division: 204800 becomes 200 MB.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The restriction reply's text: three lists of `n` values.
QByteArray restrictionsReply(int n) {
    // Commas go in front of every element but the first, in both loops, so no trailing comma has
    // to be cut off. With n = 2 the first list comes out as "talk_freq":["0","1"]; with n = 0 each
    // list is an empty array.
    QByteArray lists;
    for (const char *name : {"talk_freq", "freegift_freq", "level_restrict"}) {
        QByteArray values;
        for (int i = 0; i < n; ++i)
            values += (i ? "," : "") + QByteArray("\"") + QByteArray::number(i) + "\"";
        lists += (lists.isEmpty() ? "" : ",") + QByteArray("\"") + name + "\":[" + values + "]";
    }
    return "{\"result\":{" + lists + "}}";
}

// Each pass builds a new window, table and form, so no rows are carried over from the pass before.
// The reply text and the target image are made once and shared by all passes.
void BM_FamilyFormRowsDrawn(benchmark::State &state) {
    const QByteArray reply = restrictionsReply(int(benchsupport::sized(100, 5)));
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *table = new ManageTableView(window.bounds(), ui::TableView::Grouped);
        window.addSubview(table);
        QElapsedTimer t;
        // The clock starts once the window and table exist: the time covers parsing the reply,
        // building the sections, the reload and the drawing.
        t.start();
        const fnd::Value result = fnd::Value::fromJson(reply).value(QStringLiteral("result"));
        auto *manager = new TFTableViewManager(table);
        manager->addSection({TFLabelItem::itemWithTitle(QStringLiteral("家族名称"), QStringLiteral("歌友_01"))});
        manager->addSection({TFTextItem::itemWithTitle(QStringLiteral("房间名称"), QStringLiteral("歌友的房间"), QString()),
                             TFLabelItem::itemWithTitle(QStringLiteral("现场ID"), QStringLiteral("60001")),
                             TFImageItem::itemWithTitle(QStringLiteral("房间封面"), QString())});
        manager->addSection({TFLongTextItem::itemWithTitle(QStringLiteral("家族公告"), QStringLiteral("欢迎"), QString())});
        manager->addSection({TFNumberItem::itemWithTitle(QStringLiteral("家族QQ群"), QStringLiteral("123456"), QString(), QString())});
        manager->addSection({TFBoolItem::itemWithTitle(QStringLiteral("开启演唱会功能"), false, {}),
                             TFRadioItem::itemWithTitle(QStringLiteral("选择模式"), QStringLiteral("允许大家一起来点歌"),
                                                        {QStringLiteral("允许大家一起来点歌")})});
        manager->addSection({TFBoolItem::itemWithTitle(QStringLiteral("房间加密"), false, {})});
        // The keys must match the names restrictionsReply writes, since each one looks up its list
        // in the parsed result.
        const struct {
            const char *key, *title, *unit;
        } lists[] = {{"talk_freq", "限制发言频率", "秒"}, {"freegift_freq", "限制刷免费礼物的频率", "秒"},
                     {"level_restrict", "限制发言等级", "级"}};
        for (const auto &l : lists) {
            const QStringList options =
                NewManageRoomViewController::restrictOptions(result.value(QLatin1String(l.key)), QString::fromUtf8(l.unit));
            // The first option is the selected one. value(0) gives an empty string for an empty
            // list, where indexing would be out of range.
            manager->addSection({TFRadioItem::itemWithTitle(QString::fromUtf8(l.title), options.value(0), options)});
        }
        manager->addSection({TFActionItem::itemWithTitle(QStringLiteral("解散家族"), {})});
        // The reload comes after the last section is added, so one pass over the table takes in
        // the whole form.
        table->reloadData();
        benchsupport::renderFrame(window, frame);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    benchsupport::reportFrames(state, times);
}
BENCHMARK(BM_FamilyFormRowsDrawn)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(50));

// Each channel is a ramp that wraps at 256 (x = 40 gives red 280 & 255 = 24), so the encoder gets
// changing detail, not one flat colour that would shrink to almost nothing.
QByteArray bigJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // RGB32 stores four bytes a pixel, the size of a QRgb, which is what allows writing the
        // row through this pointer.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) * 5) & 255);
    }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 90);
    return bytes;
}

// Runs the event loop on the calling thread until the room's request has ended, then reports
// whether it ended without an error.
bool finish(Room &room) {
    while (room.isStarted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The order matters: work still in the parse queue may post results to the main queue, so that
    // one is drained last, and the error code is read after both.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    return room.error().code() == 0;
}

// The local server with its state, answering every key; the caller is user 42. Made once, on
// the first use (the application exists by then).
bool ensureServer() {
    // Declared before the server, so it is destroyed after it: the directory outlives the server
    // that keeps its state there.
    static QTemporaryDir data;
    static std::unique_ptr<sv::dev::DevServer> server;
    if (server)
        return true;
    server = std::make_unique<sv::dev::DevServer>();
    if (!server->setDataDir(data.path()) || !server->start(0))
        return false;
    // The address is known only after a successful start, and it is set here before the benchmark
    // creates its Room and sends a request.
    qputenv("SV_API_HOST", server->baseUrl().toUtf8());
    Account account;
    account.setUid(QStringLiteral("42"));
    account.checkAndSetName(QStringLiteral("user42"));
    account.setVerification(QStringLiteral("tok42"));
    Session::sharedSession()->addAccount(&account);
    return true;
}

// The server, the picked JPEG and the room id are prepared ahead of the loop; a pass times making
// the cover and the edit request that carries it.
void BM_CoverThroughEdit(benchmark::State &state) {
    if (!ensureServer()) {
        state.SkipWithError("no server");
        return;
    }
    const QByteArray picked = benchsupport::smoke() ? bigJpeg(400, 300) : bigJpeg(4000, 3000);
    Room room;
    // The callback does nothing because completion is found by polling isStarted() in finish().
    room.initWithObserver(&room, [](const fnd::KeyChange &) {});
    room.getRoomId();
    if (!finish(room) || room.rid.isEmpty()) {
        state.SkipWithError("no room");
        return;
    }
    for (auto _ : state) {
        QString error;
        const QByteArray cover = CoverPicture::jpegFromPicked(picked, &error);
        room.setData(cover);
        room.initWithObserver(&room, [](const fnd::KeyChange &) {});
        room.editRoomInfo();
        if (cover.isEmpty() || !finish(room)) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed.
            state.SkipWithError("edit failed");
            break;
        }
    }
    // The peak includes building the test picture: 4000 x 3000 pixels at four bytes are 48 million
    // bytes before encoding.
    state.counters["peak_MB"] = peakMegabytes();
}
// Wall-clock time is reported because much of a pass may be spent waiting for the server, which
// the main thread's CPU time would leave out.
BENCHMARK(BM_CoverThroughEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(10));

}  // namespace

// The BENCHMARK lines register their functions during static initialisation, before main runs.
int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
