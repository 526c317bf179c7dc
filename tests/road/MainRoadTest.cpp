// The main road, headless, on the app's own screens against the stateful local server: from the
// studio tab a song is found and downloaded with its lyric, sung by espeak-ng's voice on the
// recording screen (audio, then a music video on the synthetic camera), finished, previewed and
// saved; from the studio's sung list it is posted with a text through the composer (the block
// upload whose last block makes the post); the new work is read back from the user's works and
// the friends' timeline, and played in the work player: what the player sends to the speaker is
// the posted work, and that holds the voice. Each step's wall time is printed.

#include "RoadTestEnv.h"

#include "ActionSheet.h"
#include "AudioSession.h"
#include "Button.h"
#include "DareVizozu.h"
#include "DareVizozuViewController.h"
#include "Dispatch.h"
#include "ItemDownloads.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "KPlayer.h"
#include "KSongSearchTableView.h"
#include "KSongTableView.h"
#include "KTableViewButton.h"
#include "KUISegmentControlView.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "MoviePlayer.h"
#include "PlayerProtocol.h"
#include "PlayerTestSupport.h"
#include "PlayerViewController.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "RecordVideoPath.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "SongRichImageCell.h"
#include "SongSearchViewController.h"
#include "SongSelectCell.h"
#include "StudioText.h"
#include "TestSupport.h"
#include "TextField.h"
#include "TextView.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboDetailViewControllerV3.h"
#include "kUISearchBar.h"
#include "DevServer.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace roadtest;
using sv::test::waitUntil;
using Screen = RecordRoomViewControllerV5;

namespace {

ui::IndexPath ip(int row, int section = 0) { return ui::IndexPath::make(row, section); }

void tap(ui::Control *control) { control->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }

template <class T>
T *lastPushed() {
    return qobject_cast<T *>(KBaseViewController::lastPushed.data());
}

// A timeline as the feed screens load it, read back from the server.
std::shared_ptr<WeiBoList> timeline(int type, const QString &user = QString()) {
    auto list = ModelFactory::make<WeiBoList>();
    list->setType(type);
    if (!user.isEmpty())
        list->setUser_id(user);
    list->refresh();
    waitUntil([&] {
        const int s = list->context() ? list->context()->status() : 0;
        return s == 3 || s == 4;
    });
    return list;
}

std::shared_ptr<WeiBo> find(const WeiBoList &list, const QString &tid) {
    for (const auto &w : list.weiboList())
        if (w->tid() == tid)
            return w;
    return nullptr;
}

// The lag at which y[t] best matches x[t + lag], |lag| up to `maxLag`: first on every 8th
// sample, then at full rate around the coarse answer.
int lagOf(const std::vector<double> &y, const std::vector<double> &x, std::size_t from, std::size_t to, int maxLag) {
    std::vector<double> y8, x8;
    for (std::size_t i = 0; i < y.size(); i += 8)
        y8.push_back(y[i]);
    for (std::size_t i = 0; i < x.size(); i += 8)
        x8.push_back(x[i]);
    const int coarse = playertest::bestLag(y8, x8, from / 8, to / 8, maxLag / 8) * 8;
    return playertest::bestLag(y, x, from, to, 16, coarse);
}

}  // namespace

class MainRoad : public RoadTest {
protected:
    void run(bool video);
};

void MainRoad::run(bool video) {
    const QString tag = video ? QStringLiteral("video") : QStringLiteral("audio");
    auto name = [&](int n, const char *what) { return QStringLiteral("%1_%2_%3").arg(tag).arg(n).arg(QLatin1String(what)); };

    // The studio tab.
    root->pushDareVizozuView();
    auto *hub = lastPushed<DareVizozuViewController>();
    ASSERT_TRUE(hub);
    if (hub->guideController())   // the first visit's guide: the user closes it
        hub->brisaTableViewCloseButton();
    shot(name(1, "studio"));

    // Pick a song: the search finds it in the server's library by its initials.
    uitest::tapView(hub->searchButton());
    auto *search = lastPushed<SongSearchViewController>();
    ASSERT_TRUE(search);
    QTest::keyClicks(search->searchBar()->textField()->lineEdit(), QStringLiteral("xydf"));
    advance(1.0);   // the search goes half a second after the last keystroke
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching() && !search->searchSongs().isEmpty(); }));
    const std::shared_ptr<Song> picked = search->searchSongs().first();
    EXPECT_EQ(picked->name(), QStringLiteral("夏夜的风"));
    ui::View::flushLayouts();
    auto *row = static_cast<SongSelectCell *>(search->searchTableView()->ui::TableView::cellForRowAtIndexPath(ip(0)));
    ASSERT_TRUE(row);
    shot(name(2, "search"));

    // Download it with its lyric.
    begin();
    tap(row->diangeButton());
    ASSERT_TRUE(waitUntil([&] {
        return !row->diangeButton()->isHidden() &&
               row->diangeButton()->titleForState(ui::ControlStateNormal) == StudioText::singTitle(false);
    }));
    // The lyric is written to a temporary file beside it and renamed once whole: wait for the name.
    ASSERT_TRUE(waitUntil([] { return !QDir(ModelSession::path(1)).entryList({"*.lrcx", "*.lrc"}, QDir::Files).isEmpty(); }));
    end("download");
    // The accompaniment as the app keeps it: what the singer hears and the work is mixed from.
    const QString accompaniment = ScreenFactory::itemDownloads()->localFile(*picked);
    ASSERT_FALSE(accompaniment.isEmpty());
    shot(name(3, "downloaded"));

    // Sing it: the solo sheet, audio or music video.
    KBaseViewController::lastPushed = nullptr;
    tap(row->diangeButton());
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet::visibleSheets().first()->dismissWithClickedButtonIndex(video ? 0 : 1, false);
    auto *screen = lastPushed<Screen>();
    ASSERT_TRUE(screen);
    fnd::drainMainQueue();   // the microphone answer
    DareVizozu *engine = screen->m_dareVizozu();
    ASSERT_TRUE(engine);
    RecordRoomNib &n = *screen->nib();
    EXPECT_EQ(screen->isVideoRecord(), video);
    if (video) {
        ASSERT_TRUE(screen->videoPath());
        tap(n.startVideoButton);
    }
    begin();
    advance(3.0);   // the count-down
    ASSERT_TRUE(waitUntil([&] { return engine->playerDelegate()->status() == PlayerProtocol::kRecording; }));
    // Three and a half seconds of the song sung by the voice: the work of a music
    // video is cut to the whole seconds of its mix, and the mix ends a few AAC frames short of the
    // take, so a take stopped right at 3.0 s on a quiet machine made a 2-second work.
    ASSERT_TRUE(waitUntil([&] { return engine->playerDelegate()->currentTime() >= 3.5; }, 60));
    end("record");
    advance(0.1);
    shot(name(4, "recording"));

    // Finish: the preview plays the take.
    begin();
    if (screen->m_status() == Screen::kRecording)   // a very slow machine may have reached the song's end
        tap(n.finishButton);
    ASSERT_TRUE(waitUntil([&] { return screen->m_status() == Screen::kPreview; }, 60));
    ASSERT_TRUE(waitUntil([&] { return engine->playerDelegate()->status() == PlayerProtocol::kPlaying; }, 60));
    if (video) {   // the film is merged with the mix into the work's own MP4
        ASSERT_TRUE(waitUntil([&] { return screen->work() && screen->work()->isVideo(); }, 120));
    }
    end("finish");
    advance(0.1);
    shot(name(5, "preview"));
    EXPECT_EQ(engine->playerDelegate()->mixWriteError(), 0);

    // Save: the work waits in the upload queue, and the recording screen leaves.
    tap(n.saveButton);
    fnd::drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    const std::shared_ptr<Song> work = SongQueue::shared().uploadQueue().front();
    EXPECT_EQ(work->isVideo(), video);
    const QString workFile = work->filePath();
    const playertest::MediaInfo info = playertest::probe(workFile.toStdString());
    EXPECT_GE(info.duration, 2.9);
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == search; }));
    search->back();   // back to the studio
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == hub; }));
    advance(3.0);   // the save toast goes

    // The studio's sung list: share the work with no other target, through the composer.
    uitest::tapView(hub->segControlView()->buttons().at(2));
    ASSERT_FALSE(hub->sungTableView()->isHidden());
    ASSERT_EQ(hub->sungTableView()->tableDataSource().size(), 1);
    ui::View::flushLayouts();
    auto *sungRow = static_cast<SongRichImageCell *>(hub->sungTableView()->ui::TableView::cellForRowAtIndexPath(ip(0)));
    ASSERT_TRUE(sungRow);
    shot(name(6, "sung_list"));
    tap(sungRow->shareButton());
    UIMenuBar *menu = hub->sungTableView()->shareMenu();
    ASSERT_TRUE(menu);
    UIMenuBarItem *own = nullptr;
    for (UIMenuBarItem *item : menu->items())
        if (item->title() == QLatin1String("Sonvela"))
            own = item;
    ASSERT_TRUE(own);
    KBaseViewController::lastPushed = nullptr;
    tap(own->containView());
    auto *composer = lastPushed<PostMessageViewController>();
    ASSERT_TRUE(composer);
    fnd::drainMainQueue();
    const QString text = video ? QStringLiteral("今晚的第一支视频 #海边#") : QStringLiteral("今晚在海边唱的歌");
    composer->nib()->m_textView->setText(text);
    composer->textViewDidChange(composer->nib()->m_textView);
    shot(name(7, "composer"));

    begin();
    tap(composer->nib()->sendButton);
    // The blocks, the last of which makes the post; a video's cover picture follows a moment later.
    // The parse worker fills the post in; the progress reaches 1 on the main thread once that
    // parse is over, so it is read first and the post only after it.
    ASSERT_TRUE(waitUntil([&] { return SongQueue::shared().getUploadProgress(work->uid()) >= 1.0 && work->weibo(); }, 120));
    advance(0.2);
    ASSERT_TRUE(waitUntil([&] { return work->isAlbumUploaded(); }, 60));
    end("upload");
    const QString tid = work->weibo()->tid(), fcid = work->weibo()->fcid();
    ASSERT_FALSE(tid.isEmpty());
    ASSERT_FALSE(fcid.isEmpty());
    advance(1.5);   // the composer leaves
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == hub; }));

    // The post in the feed: the user's works and the friends' timeline, newest first.
    begin();
    const auto works = timeline(1, QStringLiteral("42"));
    const auto friends = timeline(2);
    end("post (read back)");
    const std::shared_ptr<WeiBo> posted = find(*works, tid);
    ASSERT_TRUE(posted) << "the new work is not in the user's works";
    ASSERT_FALSE(friends->weiboList().empty());
    EXPECT_EQ(friends->weiboList().front()->tid(), tid);
    EXPECT_EQ(posted->real_content(), text);
    EXPECT_EQ(posted->fcid(), fcid);
    EXPECT_EQ(posted->song_name(), QStringLiteral("夏夜的风"));
    EXPECT_EQ(posted->isVideo(), video);
    // The server keeps the work byte for byte.
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/server/works/%1.%2").arg(fcid, video ? "mp4" : "m4a")).size(),
              QFileInfo(workFile).size());

    // Play it in the work player.
    const int startsBefore = deviceStarts();
    begin();
    hub->pushPlayerViewWithWeibo(fnd::Value{{"tid", tid}});
    auto *detail = lastPushed<WeiboDetailViewControllerV3>();
    ASSERT_TRUE(detail);
    media::MoviePlayer *mp = KPlayer::defaultPlayer()->player();
    ASSERT_TRUE(waitUntil([&] {
        return mp->playbackState() == media::MoviePlayer::kStatePlaying && mp->currentPlaybackTime() > 0;
    }, 60));
    end("first sound in the player");
    EXPECT_TRUE(mp->contentURL().contains(QStringLiteral("fcid=") + fcid)) << mp->contentURL().toStdString();
    ASSERT_TRUE(detail->playerVC());
    if (video) {
        EXPECT_TRUE(detail->playerVC()->isVideoWeibo());
        // The picture view takes its frames on the app's frame timer.
        EXPECT_TRUE(waitUntil([&] {
            advance(0.04);
            return mp->framesShown() > 3;
        }, 60));
    }
    ASSERT_TRUE(waitUntil([&] { return mp->currentPlaybackTime() >= 2.5; }, 60));
    shot(name(8, "player"));
    // To the end of the work: the speaker file is complete when the device stops.
    KPlayer::defaultPlayer()->stop();
    ASSERT_TRUE(waitUntil([&] { return mp->playbackState() != media::MoviePlayer::kStatePlaying; }, 30));
    media::AudioSession::shared().reset();
    ASSERT_GT(deviceStarts(), startsBefore);

    // The posted work holds the voice on the beat: the voice sung while a part of the
    // accompaniment was heard lies with that part, within the engine's fixed pipeline delay.
    using namespace playertest;
    const auto played = channel0(decode(workFile.toStdString()));
    const auto acc = channel0(decode(accompaniment.toStdString()));
    const auto sung = channel0(readWav(voice.toStdString()));
    const auto singer = channel0(readWav(speakerFile(0).toStdString()));   // what the singer heard
    const std::size_t from = 22050, to = std::size_t(2.5 * 44100);
    ASSERT_GT(played.size(), to);
    ASSERT_GT(singer.size(), to);
    const int lagV = bestLag(played, sung, from, to, 4096);
    const int lagA = bestLag(played, acc, from, to, 4096);
    const int lagS = bestLag(singer, acc, from, to, 8192);
    const Fit m = fit(played, acc, lagA, sung, lagV, from, to);
    // What the listener heard from the player is the posted work: piece by piece, as a player that
    // starves on a busy machine plays it with gaps, each audible quarter second is a part of it.
    const auto heard = channel0(readWav(speakerFile(deviceStarts() - 1).toStdString()));
    const std::size_t piece = 11025, hearTo = std::min(heard.size(), std::size_t(2.6 * 44100));
    int audible = 0, matched = 0;
    for (std::size_t at = 4410; at + piece <= hearTo; at += piece) {
        double energy = 0;
        for (std::size_t t = at; t < at + piece; ++t)
            energy += heard[t] * heard[t];
        if (energy / double(piece) < 1e-5)
            continue;
        ++audible;
        const int lag = lagOf(heard, played, at, at + piece, 44100);
        const Fit h = fit(heard, played, lag, sung, lagV + lag, at, at + piece);
        matched += h.ka > 0.5 && h.residual < 0.2;
    }
    std::printf("%s road: work %s (tid %s); voice lag %d, accompaniment lag %d, heard lag %d, gains %.3f / %.3f, "
                "residual %.4f; the player's sound: %d of %d audible pieces are the work (starved %.2f s)\n",
                qPrintable(tag), qPrintable(fcid), qPrintable(tid), lagV, lagA, lagS, m.ka, m.kv, m.residual, matched, audible,
                mp->starvedSeconds());
    EXPECT_NEAR(lagA, lagV + lagS, 4096) << "the voice is off the beat";
    EXPECT_GT(m.kv, 0.3);
    EXPECT_GT(m.ka, 0.3);
    EXPECT_LT(m.residual, 0.2);
    EXPECT_GE(audible, 3) << "the player sent next to nothing to the speaker";
    EXPECT_GE(2 * matched, audible) << "the player did not send the posted work to the speaker";
}

TEST_F(MainRoad, ASongSungByTheVoiceIsPostedAndPlaysFromTheFeed) { run(false); }

TEST_F(MainRoad, AMusicVideoOnTheCameraIsPostedAndPlaysFromTheFeed) { run(true); }
