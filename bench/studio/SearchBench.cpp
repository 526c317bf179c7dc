// Search as you type against the local server: from the moment the half-second delay ends (the
// search is sent) until the answer's songs and singers are on screen (the result list reloaded,
// the singer strip built). Reports the median round trip in milliseconds.
#include "BenchSmoke.h"
#include "BenchMain.h"
#include "ApiConfig.h"
#include "DevServer.h"
#include "Session.h"
#include "SongSearchViewController.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Builds the JSON with 20 songs, ids 1000 to 1019, and 4 singers. The comma goes before every
// entry except the first. The benchmark checks for exactly 20 songs, so the two counts must change
// together.
QByteArray answer() {
    QByteArray songs, singers;
    for (int i = 0; i < 20; ++i)
        songs += QByteArray(i ? "," : "") + R"({"bzid": ")" + QByteArray::number(1000 + i) +
                 R"(", "name": "月亮代表我的心", "singer": "邓丽君", "type": "mp3", "size": "3047700"})";
    for (int i = 0; i < 4; ++i)
        singers += QByteArray(i ? "," : "") + R"({"name": "歌手)" + QByteArray::number(i) + R"(", "image": "", "count": "30"})";
    return R"({"song": {"hitinfo": {"hit": "200", "rn": "20", "pn": "1"}, "songs": [)" + songs +
           R"(], "other": {"title": "你可能想找", "songs": []}}, "singer": {"singer": [)" + singers + "]}}";
}

void BM_SearchRoundTrip(benchmark::State &state) {
    sv::dev::DevServer server;
    server.setRecording(false);
    server.start(0);
    server.setJson(QStringLiteral("/api/content/search/search_all"), answer());
    // The variable must be set before reload(), and both come before the session is reset and the
    // screen is built, so that these start with the local server as host.
    qputenv("SV_API_HOST", server.baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();

    ui::Window window;
    window.makeKeyAndVisible();
    auto *screen = new SongSearchViewController;
    window.addSubview(screen->view());
    screen->viewWillAppear(false);

    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        // A new text for each pass (yueliang0, yueliang1 and so on), so no pass repeats an earlier
        // query.
        const QString text = QStringLiteral("yueliang%1").arg(n++);
        QElapsedTimer t;
        t.start();
        screen->onSearchTimer(text);
        // Without WaitForMoreEvents, processEvents() returns at once when nothing is pending. The
        // loop therefore spins and sees the end of the search without a sleep's delay in the
        // figure.
        while (screen->isSearching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (screen->searchSongs().size() != 20)
            state.SkipWithError("the answer did not reach the list");
    }
    std::sort(ms.begin(), ms.end());
    // Of 50 sorted times this takes index 25, the upper of the two middle ones; a single smoke
    // pass gives index 0.
    if (!ms.empty())
        state.counters["median_ms"] = ms[ms.size() / 2];
    screen->viewWillDisappear(false);
    // Deleted by hand while the window and the server, both locals, still exist.
    delete screen;
}
BENCHMARK(BM_SearchRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(50));

}  // namespace

int main(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE, SV_OFFSCREEN_CONFIG); }
