/*
 * Shows a song's lyrics by trying the timed file first and, when that fails, the whole-page text.
 * Each load sets the status to loading, turns taps off and takes a new generation number; the
 * loader's callbacks change the view only while that number is current. The timed lyric sits in
 * container_ and the page in web_, and their hidden flags are switched together so that one gives
 * way to the other.
 */
#include "RoomLyricView.h"

#include "CLyricLine.h"
#include "CLyricParser.h"
#include "LrcxLoader.h"
#include "LyricScrollView.h"
#include "ModelSupport.h"
#include "Song.h"
#include "TapGestureRecognizer.h"
#include "Value.h"
#include "wholePageLyricView.h"

#include <QUrl>

#include <algorithm>

namespace {
constexpr int kTimedLyric = 1;
constexpr int kWholePageLyric = 8;
}  // namespace

RoomLyricView::RoomLyricView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(false);
    container_ = new ui::View(bounds());
    container_->setBackgroundColor(Qt::transparent);
    // The container lies over the video area and takes no touches; taps are handled by the
    // recognizer on this view.
    container_->setUserInteractionEnabled(false);
    addSubview(container_);
    lyric_ = new LyricScrollView(container_->bounds().adjusted(LyricScrollView::kSingSideMargin, 0, -LyricScrollView::kSingSideMargin, 0));
    lyric_->initExtraData();
    lyric_->setLineHeight(36);
    lyric_->setSeekEnabled(false);
    lyric_->setTextSize(20);
    lyric_->setTextFont(QStringLiteral("Helvetica-Bold"));
    lyric_->setTextColor(Qt::white);
    lyric_->setBackgroundColor(Qt::transparent);
    lyric_->setShadowColor(Qt::transparent);
    lyric_->setType(3);
    lyric_->setClipsToBounds(false);
    lyric_->setLyricShowView(2);
    container_->addSubview(lyric_);
    web_ = new wholePageLyricView(bounds());
    web_->setViewMode(1);
    web_->setHidden(true);
    addSubview(web_);
    loader_ = new LrcxLoader(this);
    // Taps only toggle while there is a whole-page text; otherwise they reach the video area.
    setUserInteractionEnabled(false);
    QPointer<RoomLyricView> self(this);
    addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self && self->tapToggles_)
            self->handleUserTapAction();
    }));
}

// The loader is a child and is destroyed only after this body, in the base destructor, so the load
// is stopped here while the view's members still exist.
RoomLyricView::~RoomLyricView() { loader_->cancelLoad(); }

int RoomLyricView::lyricStatus() const { return lyric_->lyricStatus(); }

double RoomLyricView::lyricEndMs() const {
    const CLyricParser *parser = lyric_->lyricParser();
    if (!parser || lyric_->lyricStatus() != 1)
        return 0;
    // Takes the largest end rather than the last line's, so lines that overlap or are out of order
    // still count: ends of 9000, 12000 and 11000 give 12000.
    double end = 0;
    for (const auto &line : parser->lines)
        end = std::max(end, double(line->end()));
    return end;
}

void RoomLyricView::setColours(int type) {
    // For type 3 the highlight is the same white as the text, so sung words do not stand out;
    // other types get pink.
    lyric_->setTextColorHighlighted(type == 3 ? QColor(Qt::white) : QColor::fromRgbF(1.0, 127 / 255.0, 244 / 255.0));
    lyric_->setTextColor(Qt::white);
    lyric_->setShadowColor(Qt::black);
    lyric_->setType(type == 3 ? 3 : 2);
}

void RoomLyricView::setTapToggles(bool on) {
    tapToggles_ = on;
    setUserInteractionEnabled(on);
}

void RoomLyricView::loadLyricByBzid(const QString &bzid, int type) {
    // No song (a show-room singer before his first): nothing to ask, and no earlier words stay.
    if (bzid.isEmpty()) {
        clear();
        return;
    }
    setColours(type);
    loader_->cancelLoad();
    // The lyric address the API gives for the song (the server answers a missing one as a failure).
    loadLyric(ModelSupport::staticURL(QStringLiteral("content.url.lyric"), fnd::Value{{"bzid", bzid}}), bzid);
}

void RoomLyricView::loadLyricFromLocal(const QString &url, const QString &bzid) {
    setColours(2);
    loader_->cancelLoad();
    loadLyric(url, bzid);
}

void RoomLyricView::loadLyric(const QString &url, const QString &bzid) {
    lyric_->setLyricStatus(kLoading);
    // A new song starts at its first line: the last song's place means nothing in it, and the
    // room moves it on only once the new song's sound plays.
    lyric_->scrollToSchedule(0);
    setTapToggles(false);
    // The number goes up before the check for an empty address, so callbacks of an earlier load
    // are dropped in that case too. If load 4 answers after load 5 has begun, its captured 4 no
    // longer equals generation_ and it returns.
    const int generation = ++generation_;
    if (url.isEmpty())
        return;
    QPointer<RoomLyricView> self(this);
    loader_->loadLyric(url, kTimedLyric, [self, generation](const QString &path) {
        if (!self || generation != self->generation_)
            return;
        self->lyric_->loadLyric(path);
        self->lyric_->setActive(true);
        self->web_->setHidden(true);
        self->container_->setHidden(false);
        // Runs after the lyric is loaded, since the end is read from the parsed lines; an end of 0
        // is not reported.
        if (const double end = self->lyricEndMs(); end > 0 && self->onTimedLyric)
            self->onTimedLyric(end);
    }, [self, generation, bzid] {
        // The timed file could not be had. A Song carrying just the id is enough to ask for the
        // address of the whole-page text; without one the view settles on "no lyric".
        if (!self || generation != self->generation_)
            return;
        self->lyric_->setActive(false);
        auto song = ModelSupport::makeModel<Song>();
        song->setBzid(bzid);
        const QString whole = song->getWebLyrc();
        if (whole.isEmpty()) {
            self->web_->setHidden(true);
            self->container_->setHidden(false);
            self->lyric_->setLyricStatus(kNoLyric);
            return;
        }
        self->loader_->loadLyric(whole, kWholePageLyric, [self, generation](const QString &path) {
            if (!self || generation != self->generation_)
                return;
            // Taps are enabled only now that there is a page to switch to. Which of the two views
            // is visible stays as it was, so a page left open by a tap remains open for the new
            // song's text.
            self->setTapToggles(true);
            self->web_->loadLyric(QUrl::fromLocalFile(path).toString());
            self->lyric_->setLyricStatus(kWholePage);
        }, [self, generation] {
            if (!self || generation != self->generation_)
                return;
            self->web_->setHidden(true);
            self->container_->setHidden(false);
            self->lyric_->setLyricStatus(kNoLyric);
        });
    });
}

void RoomLyricView::clear() {
    // Makes a callback that still arrives after the cancel stale, so it cannot bring old words
    // back into the emptied view.
    ++generation_;
    loader_->cancelLoad();
    setColours(3);
    setTapToggles(false);
    // Status 0 drops the parsed lyric too, so no later layout brings its lines back.
    lyric_->setLyricStatus(kLoading);
    web_->setHidden(true);
    container_->setHidden(false);
}

void RoomLyricView::setSchedule(int ms) { lyric_->setSchedule(ms); }

void RoomLyricView::handleUserTapAction() {
    web_->setHidden(!web_->isHidden());
    // Reads the state just set on the line before, so the order matters: with the page hidden, a
    // tap shows it and hides the timed lyric, and the next tap reverses both.
    container_->setHidden(!web_->isHidden());
}
