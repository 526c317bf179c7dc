/*
 * Shows a lyric in a view and keeps it in step with the play position, either scrolling, as one
 * line, or as two alternating lines for singing. A lyric is read from a local file or downloaded,
 * parsed, then laid out into lyricLines_, whose entries match the parser's lines index for index
 * and point into them, so they have to be dropped before the parser is. A timer or a new position
 * leads to refreshLyricView, which derives the current line and the offset within it from
 * schedule_. Painting first builds a plan from that state and then draws it. A vertical drag runs
 * the other way: it moves line and offset, derives schedule_ from them, and holds back incoming
 * play positions until the drag ends.
 */
#include "LyricScrollView.h"

#include "AppLog.h"
#include "CLyricLine.h"
#include "CLyricParser.h"
#include "Files.h"
#include "Font.h"
#include "Image.h"
#include "LyricDownload.h"
#include "LyricFileName.h"
#include "LyricLineLayout.h"
#include "LyricScrollViewDelegate.h"
#include "LyricSplitedLine.h"
#include "LyricTiming.h"
#include "RequestError.h"
#include "Scheduler.h"
#include "Session.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLyricsFolder = 1;
// initExtraData sets the status to 0, which is none of these, so a fresh view shows the default
// text of statusTextFor.
constexpr int kStatusLoaded = 1;
constexpr int kStatusSearching = 2;
constexpr int kStatusFailed = 3;
constexpr int kStatusNoLyric = 4;
constexpr int kStatusWholePage = 5;

// The default branch serves the no-lyric status and the initial 0, and also a loaded lyric that
// produced no laid-out lines, for instance because the view is too narrow.
QString statusTextFor(int status) {
    switch (status) {
    case kStatusSearching: return QStringLiteral("正在搜索歌词");
    case kStatusFailed: return QStringLiteral("歌词获取失败");
    case kStatusWholePage: return QStringLiteral("点击查看网络歌词");
    default: return QStringLiteral("Sonvela");
    }
}

QFont fontOf(const QString &name, double size) { return ui::Font::fontWithName(name, size).qfont(); }

// Text centred in `rect` on one line, cut at the tail with an ellipsis when too wide.
void drawCentredText(QPainter &painter, const QRectF &rect, const QString &text) {
    // Measures with the painter's current font, so callers set the font before calling.
    const QFontMetricsF fm(painter.font());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

LyricScrollView::LyricScrollView(const QRectF &frame) : ui::View(frame), animationTimer_(std::make_unique<fnd::Timer>()) {}

// A seek still under way is cancelled while the lines exist, which also lets the delegate leave
// its seeking state. The laid-out lines are cleared here, ahead of the parser they point into.
LyricScrollView::~LyricScrollView() {
    appLog(QStringLiteral("dealloc lyric scroll view................"));
    stopLyricAnimatioin();
    if (seeking_)
        cancelSeek();
    setRequest(nullptr);
    lyricLines_.clear();
}

// reset() comes last and relies on seeking_ being false by then; otherwise it would cancel a seek
// that never began.
void LyricScrollView::initExtraData() {
    delegate_ = nullptr;
    textFont_ = QStringLiteral("Helvetica");
    textSize_ = 16;
    lineHeight_ = 48;
    textColor_ = QColor(Qt::gray);
    textColorHighlighted_ = QColor(Qt::white);
    shadowColor_ = QColor(Qt::black);
    strokeColor_ = QColor();
    lyricStatus_ = 0;
    lyricLines_.clear();
    lyricLines_.reserve(64);
    currentLyricLine_ = -1;
    offset_ = 0;
    active_ = false;
    seekEnabled_ = false;
    seekScheduleCache_ = 0;
    seeking_ = false;
    draging_ = 0;
    pointStartSeek_ = QPointF();
    loading_ = false;
    type_ = 0;
    lyricShowView_ = 0;
    setBackgroundColor(QColor(Qt::lightGray));
    reset();
}

// ---------------------------------------------------------------- delegate

PlayerUIEventDelegate *LyricScrollView::delegate() const {
    return delegate_;
}

void LyricScrollView::setDelegate(PlayerUIEventDelegate *delegate) {
    delegate_ = delegate;
}

// Null when there is no delegate or when it does not implement the seek interface, so callers test
// the result before each notification.
LyricScrollViewDelegate *LyricScrollView::seekDelegate() const {
    return dynamic_cast<LyricScrollViewDelegate *>(delegate());
}

// ---------------------------------------------------------------- loading

std::unique_ptr<CLyricParser> LyricScrollView::parseFile(const QString &path, bool *ok) const {
    // The parser is handed back even when loading failed; `ok` tells the two cases apart. singMode
    // is taken from type_ before the file is read, so a later change of type_ does not reach a
    // parser made here.
    auto parser = std::make_unique<CLyricParser>();
    parser->singMode = type_ == 2 || type_ == 3;
    *ok = parser->loadLyricFile(QFile::encodeName(path).constData()) == 1;
    return parser;
}

// The order matters: setLyricStatus lays out the lines of the parser just stored, and setActive
// can start the timer only once the status is loaded and a parser with lines is in place.
void LyricScrollView::takeParser(std::unique_ptr<CLyricParser> parser) {
    setLyricParser(std::move(parser));
    setLyricStatus(kStatusLoaded);
    setActive(true);
}

void LyricScrollView::setLyricParser(std::unique_ptr<CLyricParser> parser) {
    // The laid-out lines point into the parser's lines: they go first.
    lyricLines_.clear();
    lyricParser_ = std::move(parser);
}

// Replaces the current download, cancelling the old one. Deletion is deferred because this is also
// called from inside the request's own callbacks, where deleting it at once would destroy the
// object still running.
void LyricScrollView::setRequest(LyricDownload *request) {
    if (request_ == request)
        return;
    if (request_) {
        request_->cancel();
        request_->deleteLater();
    }
    request_ = request;
}

// A file URL or a path starting with a slash is read directly; anything else goes to loadRemote. A
// local file that is missing or does not parse ends in the no-lyric status, which also discards
// the lyric shown before.
void LyricScrollView::loadLyric(const QString &url) {
    const QUrl u(url);
    QString localPath;
    if (u.isLocalFile())
        localPath = u.toLocalFile();
    else if (url.startsWith(QLatin1Char('/')))
        localPath = url;
    if (localPath.isEmpty()) {
        loadRemote(url);
        return;
    }
    // A download still running for an earlier lyric would replace this one when it ends.
    if (loading_) {
        setRequest(nullptr);
        loading_ = false;
    }
    if (fnd::files::exists(localPath)) {
        appLog(QStringLiteral("LyricScrollView: request failed, will using cached file"));
        bool ok = false;
        auto parser = parseFile(localPath, &ok);
        if (ok) {
            takeParser(std::move(parser));
            return;
        }
    }
    setLyricStatus(kStatusNoLyric);
}

// Ignored while a download is running; loading_ is cleared when that download ends, by cancelLoad,
// or by loading a local lyric. The download's target path doubles as the cache, looked up before
// the request starts and again if it fails.
void LyricScrollView::loadRemote(const QString &url) {
    if (loading_)
        return;
    loading_ = true;
    const QString path = Session::sharedSession()->getPath(kLyricsFolder, lyric::lyricFileName(url));
    setRequest(nullptr);
    auto *request = new LyricDownload(QUrl(url), path, this);
    // Stored before start(), since the callbacks act only if request_ is still the request they
    // belong to.
    setRequest(request);
    // A cached copy is shown at once, but the download still runs and its result replaces the
    // copy.
    if (fnd::files::exists(path)) {
        appLog(QStringLiteral("LyricScrollView: loadLyric will using cached file"));
        bool ok = false;
        takeParser(parseFile(path, &ok));
    } else {
        setLyricStatus(kStatusSearching);
    }
    // The callbacks can arrive after the view is gone or after another request took over; the
    // guarded pointer and the comparison with request_ cover both cases.
    QPointer<LyricScrollView> self(this);
    request->start(
        [self, request](const QString &downloaded) {
            if (!self || self->request_ != request)
                return;
            self->setRequest(nullptr);
            self->loading_ = false;
            bool ok = false;
            self->takeParser(self->parseFile(downloaded, &ok));
        },
        [self, request, url, path](const RequestError &error, int httpStatus) {
            if (!self || self->request_ != request)
                return;
            self->setRequest(nullptr);
            appLog(QStringLiteral("LyricScrollView: %1 requestFailed %2").arg(url, error.description()));
            // A 404 counts as "there is no lyric", any other error as a failed load. Either status
            // is used only when no cached file can be parsed.
            const int failed = httpStatus == 404 ? kStatusNoLyric : kStatusFailed;
            self->loading_ = false;
            if (fnd::files::exists(path)) {
                appLog(QStringLiteral("LyricScrollView: request failed, will using cached file"));
                bool ok = false;
                auto parser = self->parseFile(path, &ok);
                if (ok) {
                    self->takeParser(std::move(parser));
                    return;
                }
            }
            self->setLyricStatus(failed);
        });
}

// With lyricLines_ empty, drawPlan falls back to the status text. Dropping the request also keeps
// its callbacks from changing the view later.
void LyricScrollView::cancelLoad() {
    setActive(false);
    setRequest(nullptr);
    lyricLines_.clear();
    loading_ = false;
    setNeedsDisplay();
}

// ---------------------------------------------------------------- status and position

void LyricScrollView::setLyricStatus(int status) {
    // Any status but loaded throws the lyric away, so the updateLyricContent call below then finds
    // no parser and does nothing.
    lyricStatus_ = status;
    if (status != kStatusLoaded) {
        clearLyricContent();
        setNeedsDisplay();
    }
    updateLyricContent();
}

// Lines go before the parser they point into. The play position and the status are left alone;
// reset() clears the position itself.
void LyricScrollView::clearLyricContent() {
    lyricLines_.clear();
    lyricParser_.reset();
    currentLyricLine_ = -1;
    offset_ = 0;
    active_ = false;
    stopLyricAnimatioin();
}

void LyricScrollView::updateLyricContent() {
    if (!lyricParser_ || lyricParser_->lines.empty())
        return;
    splitLyricLines();
    refreshLyricView();
}

// active_ is remembered even if the timer cannot start yet, for instance because no lyric is
// loaded; takeParser calls this again once there is one.
void LyricScrollView::setActive(bool active) {
    active_ = active;
    if (active)
        startLyricAnimatioin();
    else
        stopLyricAnimatioin();
}

bool LyricScrollView::isAnimating() const { return animationTimer_->isValid(); }

// Positions arriving during a draw are dropped, so the plan and the time text of one frame agree.
// During a drag they go to seekScheduleCache_, from which cancelSeek resumes. While the view is
// active the next timer tick does the refresh, otherwise it happens here.
void LyricScrollView::setSchedule(int ms) {
    if (isDrawing_)
        return;
    if (seeking_) {
        seekScheduleCache_ = ms;
        return;
    }
    schedule_ = ms;
    if (!active_)
        refreshLyricView();
}

// Unlike setSchedule, takes effect at once, even during a drag or while the timer runs.
void LyricScrollView::scrollToSchedule(int ms) {
    schedule_ = ms;
    refreshLyricView();
}

// The seek is cancelled first because cancelSeek writes the cached position back into schedule_,
// which would undo the zero set below.
void LyricScrollView::reset() {
    if (seeking_)
        cancelSeek();
    schedule_ = 0;
    duration_ = 0;
    clearLyricContent();
    setNeedsDisplay();
}

void LyricScrollView::startLyricAnimatioin() {
    // The isValid test makes repeated calls harmless: a running timer is neither restarted nor
    // doubled.
    if (lyricStatus_ != kStatusLoaded || !active_ || animationTimer_->isValid() || !lyricParser_ ||
        lyricParser_->lines.empty())
        return;
    if (currentLyricLine_ == -1)
        currentLyricLine_ = 0;
    animationTimer_->start(this, kRedrawInterval, true, [this] { animationTimerCallback(); });
}

void LyricScrollView::stopLyricAnimatioin() { animationTimer_->invalidate(); }

// The timer keeps ticking during a drag, but seekToOffset does the refreshing then.
void LyricScrollView::animationTimerCallback() {
    if (!seeking_)
        refreshLyricView();
}

// ---------------------------------------------------------------- layout

void LyricScrollView::layoutSubviews() {
    // The lines are wrapped to the view's width, so each layout pass rebuilds them. Setting
    // masked_ switches paint from plain drawing to the faded edges.
    ui::View::layoutSubviews();
    masked_ = true;
    setOpaque(true);
    splitLyricLines();
}

void LyricScrollView::didMoveToSuperview() {
    if (superview())
        setNeedsLayout();
}

// Rebuilds the laid-out lines and returns their number. Without a parser, or when the view is too
// narrow, the list stays empty and the status text is drawn instead.
int LyricScrollView::splitLyricLines() {
    lyricLines_.clear();
    if (!lyricParser_)
        return 0;
    lyricParser_->fixLyricDurations(duration_);
    const int width = int(bounds().width()) - 20;
    if (width < kMinLayoutWidth)
        return 0;
    const QFont font = fontOf(textFont_, textSize_);
    // Splitting changes the parser's own list of lines, so it has to come before the loop below
    // takes pointers to them; afterwards index i means the same line in both lists.
    if (type_ == 2 || type_ == 3)
        LyricLineLayout::splitLongLines(*lyricParser_, font, width);
    lyricLines_.reserve(lyricParser_->lines.size());
    for (const auto &line : lyricParser_->lines)
        lyricLines_.push_back(LyricSplitedLine::lineWithLyricLine(line.get(), font, width, lyricParser_->isLrcx, this));
    return int(lyricLines_.size());
}

// Keeps the current line while it still covers schedule_ and searches only when it does not. The
// offset is how far the line has scrolled, in points, and stays 0 before the line starts or when
// it has no length.
void LyricScrollView::refreshLyricView() {
    if (!lyricParser_ || lyricParser_->lines.empty() || lyricLines_.empty())
        return;
    const CLyricLine *current = lyric::lineAt(lyricParser_.get(), currentLyricLine_);
    if (!current || !lyric::isLineCurrentAt(*current, schedule_))
        currentLyricLine_ = lyric::lineIndexAt(*lyricParser_, schedule_);
    const CLyricLine *line = lyric::lineAt(lyricParser_.get(), currentLyricLine_);
    offset_ = 0;
    if (line && schedule_ >= line->start && std::size_t(currentLyricLine_) < lyricLines_.size()) {
        const double length = line->effectiveDuration();
        // Two sub-lines of 48 points make a height of 96; 1000 ms into a line of 4000 ms the
        // offset is 1000 * 96 / 4000 = 24. The clamp only protects the conversion to int and does
        // not keep the offset within the line.
        if (length > 0) {
            // Multiplied first, so whole fractions of the line give whole offsets.
            const double height = double(lineHeightAt(currentLyricLine_));
            offset_ = int(std::clamp((double(schedule_) - line->start) * height / length, -1.0e9, 1.0e9));
        }
    }
    setNeedsDisplay();
}

// Height over all sub-lines; 0 for an index outside the list, including the -1 that stands for no
// current line.
int LyricScrollView::lineHeightAt(int index) const {
    if (index < 0 || std::size_t(index) >= lyricLines_.size())
        return 0;
    return lyricLines_[std::size_t(index)]->subLineCount() * lineHeight_;
}

// ---------------------------------------------------------------- what is drawn

LyricScrollView::DrawPlan LyricScrollView::drawPlan() const {
    // Decides what to draw without touching a painter. The status text is left empty for type 3,
    // so that mode shows nothing while it has no lines.
    DrawPlan plan;
    if (!lyricLines_.empty())
        planLyric(plan);
    else if (type_ != 3)
        plan.statusText = statusTextFor(lyricStatus_);
    plan.scheduleLine = seeking_;
    return plan;
}

// Fills plan.lines by mode: type 1 shows the current line alone, type 0 scrolls, the rest use two
// slots. An index of -1, meaning no current line, passes the first check and is handled by each
// mode.
void LyricScrollView::planLyric(DrawPlan &plan) const {
    const int count = int(lyricLines_.size());
    if (!lyricParser_ || lyricParser_->lines.empty() || count == 0 || currentLyricLine_ >= count)
        return;
    const QRectF b = bounds();
    const int lh = lineHeight_;
    const int current = currentLyricLine_;
    const std::int64_t schedule = schedule_;
    auto isCurrent = [&](int i) { return lyric::isLineCurrentAt(*lyricLines_[std::size_t(i)]->lyricLine(), schedule); };
    auto subLines = [&](int i) { return lyricLines_[std::size_t(i)]->subLineCount(); };
    const QRectF centre = lyric::rectCentered(b, b.width(), lh);

    if (type_ == 1) {
        if (current < 0)
            return;
        plan.lines.push_back({current, centre, lyric::AlignCenter, isCurrent(current), schedule, false, true});
        return;
    }
    if (type_ == 0) {
        // Puts the current line so that the point reached in it lies on the view's middle. With a
        // line height of 48, offset 0 shifts the box down by 24, its top edge on the middle;
        // offset 48 shifts it up by 24, its bottom edge there.
        const QRectF r = lyric::rectShift(centre, lh / 2 - offset_);
        QRectF p = lyric::rectShift(r, -lh);
        // Going up, the base box belongs to a line's last sub-line, the one nearest the middle, so
        // the step to the next line is the height of the line just placed. Once a base box misses
        // the view, lines further up miss it too.
        for (int i = current - 1; i >= 0; --i) {
            if (!p.intersects(b))
                break;
            plan.lines.push_back({i, p, lyric::AlignCenter, false, schedule, true, true});
            p = lyric::rectShift(p, -qreal(subLines(i)) * lh);
        }
        p = r;
        for (int i = std::max(current, 0); i < count; ++i) {
            if (!p.intersects(b))
                break;
            plan.lines.push_back({i, p, lyric::AlignCenter, isCurrent(i), schedule, false, true});
            p = lyric::rectShift(p, qreal(subLines(i)) * lh);
        }
        return;
    }

    // Sing mode: the lines of the paragraph being sung, alternating between two slots.
    const LyricVisibleRange range = lyric::visibleLineRange(*lyricParser_, schedule);
    int first = range.first;
    if (first == -1) {
        if (current != 0)
            return;
        first = 0;
    }
    if (current < 0)
        return;
    const QRectF upper = lyric::rectShift(centre, -(lh / 3));
    const QRectF lower = lyric::rectShift(centre, lh / 3);
    const bool currentUpper = ((current - first) & 1) == 0;
    const QRectF mine = currentUpper ? upper : lower;
    const QRectF other = currentUpper ? lower : upper;
    const int mineAlign = currentUpper ? lyric::AlignLeft : lyric::AlignRight;
    const int otherAlign = currentUpper ? lyric::AlignRight : lyric::AlignLeft;
    const bool karaoke = type_ == 2;
    const CLyricLine &line = *lyricLines_[std::size_t(current)]->lyricLine();
    const std::int64_t lineEnd = std::int64_t(line.start) + line.effectiveDuration();

    if (!karaoke) {
        plan.lines.push_back({current, mine, mineAlign, false, -1, false, false});
    } else {
        // A line that is over is drawn as at its last millisecond, which keeps its highlight
        // complete: one starting at 10000 and lasting 4000 is drawn at 13999. A line being sung
        // uses the real position, and any other is drawn plain.
        switch (lyric::compareLineTime(line, schedule)) {
        case 1:
            plan.lines.push_back({current, mine, mineAlign, true, lineEnd - 1, false, false});
            break;
        case 0:
            plan.lines.push_back({current, mine, mineAlign, true, schedule, false, false});
            break;
        default:
            plan.lines.push_back({current, mine, mineAlign, false, schedule, false, false});
            break;
        }
    }
    // The other slot keeps the previous line for the first third of the current one, then changes
    // to the next. For a line from 10000 lasting 3000, the previous line stays through 10999 and
    // the next appears at 11000. The paragraph's first line has no predecessor to show, so its
    // successor appears at once.
    if (schedule - line.start < line.effectiveDuration() / 3 && current - first >= 1) {
        const CLyricLine &previous = *lyricLines_[std::size_t(current - 1)]->lyricLine();
        if (karaoke)
            plan.lines.push_back({current - 1, other, otherAlign, true,
                                  std::int64_t(previous.start) + previous.effectiveDuration() - 1, false, false});
        else
            plan.lines.push_back({current - 1, other, otherAlign, false, -1, false, false});
    } else if (current + 1 < range.last) {
        plan.lines.push_back({current + 1, other, otherAlign, false, -1, false, false});
    }
    if (karaoke && range.hasCountdown) {
        const std::int64_t left = std::int64_t(range.countdownEnd) - schedule;
        // One dot per second left, each going out 900 ms before the full second: 2100 ms left
        // gives three dots, 2099 two, 100 one and 99 none.
        plan.guideDots = int(std::clamp<std::int64_t>((left + 900) / 1000, 0, 3));
        plan.guideRect = lyric::rectTopStrip(b, b.width(), lh);
    }
}

// ---------------------------------------------------------------- drawing

void LyricScrollView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) {
    if (!masked_) {
        ui::View::paint(painter, option, widget);
        return;
    }
    // The view fades out over a band at its top and bottom edge: draw into a buffer at the
    // device's scale, multiply it by the mask, then put it on screen.
    const QRectF r = presentationBounds();
    const QTransform device = painter->deviceTransform();
    // The length of the transformed x axis, which gives the right scale under rotation too; never
    // below 1, so the buffer is not coarser than the view's own points.
    const double scale = std::max(1.0, std::hypot(device.m11(), device.m12()));
    const QSize pixels(std::max(1, int(std::ceil(r.width() * scale))), std::max(1, int(std::ceil(r.height() * scale))));
    // Very large views are drawn without the fade rather than through a huge buffer.
    if (pixels.width() > 8192 || pixels.height() > 8192) {
        ui::View::paint(painter, option, widget);
        return;
    }
    // The buffer is reused between paints and replaced only when the size changes, so it must be
    // cleared each time or the last frame would show through.
    if (maskBuffer_.size() != pixels)
        maskBuffer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    maskBuffer_.fill(Qt::transparent);
    QPainter p(&maskBuffer_);
    p.setRenderHints(painter->renderHints() | QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(-r.topLeft());
    ui::View::paint(&p, option, widget);
    // The mask is laid out in buffer pixels, so the view's scale and shift must be gone before it
    // is filled. DestinationIn then keeps what was drawn, multiplied by the mask's alpha.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The band as a fraction of the height. The limit of 0.5 keeps the two inner stops from
    // crossing in a view lower than two bands, where they meet in the middle.
    const double band = std::min(0.5, kMaskBand / std::max(1.0, r.height()));
    QLinearGradient mask(0, 0, 0, pixels.height());
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(band, Qt::black);
    mask.setColorAt(1 - band, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    p.fillRect(QRect(QPoint(0, 0), pixels), mask);
    p.end();
    painter->drawImage(r, maskBuffer_);
}

// isDrawing_ makes setSchedule ignore positions that arrive before the frame is finished. The plan
// is built once and the drawing below follows it.
void LyricScrollView::drawRect(QPainter *painter, const QRectF &) {
    isDrawing_ = true;
    painter->save();
    const DrawPlan plan = drawPlan();
    if (!lyricLines_.empty())
        drawLyric(*painter, plan);
    else
        drawEmptyInfo(*painter, plan.statusText);
    if (plan.guideDots > 0)
        drawGuide(*painter, plan);
    if (plan.scheduleLine)
        drawScheduleLine(*painter);
    painter->restore();
    isDrawing_ = false;
}

// Items refer to lyricLines_ by index without a check, so a plan is valid only until the lines are
// rebuilt.
void LyricScrollView::drawLyric(QPainter &painter, const DrawPlan &plan) const {
    const bool verbatim = lyricParser_ && lyricParser_->isLrcx;
    for (const DrawItem &item : plan.lines) {
        const LyricSplitedLine &line = *lyricLines_[std::size_t(item.line)];
        if (item.highlighted)
            line.drawHighlightedInContext(painter, item.base, lineHeight_, item.extend, item.position, verbatim,
                                          item.align, item.fade);
        else
            line.drawInContext(painter, item.base, lineHeight_, item.extend, item.position, item.align, item.fade);
    }
}

void LyricScrollView::drawEmptyInfo(QPainter &painter, const QString &text) const {
    if (text.isEmpty())
        return;
    const QRectF b = bounds();
    const int half = lineHeight_ / 2;
    if (lyricStatus_ != kStatusWholePage) {
        painter.setFont(fontOf(textFont_, textSize_ - 3));
        painter.setPen(QColor(Qt::gray));
        drawCentredText(painter, lyric::rectCentered(b, b.width(), half), text);
        return;
    }
    // The tap hint over the whole-page lyric: white, underlined, with a shadow.
    const int a = lyricShowView_ == 1 ? 72 : lyricShowView_ == 2 ? 40 : 0;
    const int under = lyricShowView_ == 1 ? 35 : lyricShowView_ == 2 ? 15 : 0;
    const QRectF rect(b.x(), b.y() + a, b.width(), half);
    painter.setFont(fontOf(textFont_, 14));
    const QFontMetricsF fm(painter.font());
    // Shortened the same way as in drawCentredText, so the underline is as wide as the text really
    // drawn.
    const QString shown = fm.elidedText(text, Qt::ElideRight, b.width());
    const qreal w = std::ceil(fm.horizontalAdvance(shown));
    const qreal h = std::ceil(fm.height());
    const qreal y = under + b.height() / 2 + h / 2;
    painter.setPen(QPen(textColor_, 1));
    painter.drawLine(QPointF(b.width() / 2 - w / 2, y), QPointF(b.width() / 2 + w / 2, y));
    painter.setPen(QColor(0, 0, 0, 160));
    // The shadow goes first, one point lower, so the white text lies over it.
    drawCentredText(painter, rect.translated(0, 1), text);
    painter.setPen(QColor(Qt::white));
    drawCentredText(painter, rect, text);
}

void LyricScrollView::drawGuide(QPainter &painter, const DrawPlan &plan) const {
    const ui::Image dot = ui::Image::named(QStringLiteral("DareVizozu_timing"));
    const QRectF &r = plan.guideRect;
    // Dots are 14 points wide and 25 apart, so three of them span 64 points.
    for (int i = 0; i < plan.guideDots; ++i)
        dot.draw(&painter, QRectF(r.x() + 25 * i, r.y() + 6, 14, 14));
}

// In the scrolling mode this line crosses the text at the point that schedule_ stands for, since
// planLyric aligns the reached offset with the view's middle.
void LyricScrollView::drawScheduleLine(QPainter &painter) const {
    const QRectF b = bounds();
    const qreal y = std::trunc(b.center().y());
    painter.setPen(QPen(QColor(Qt::white), 0.5));
    painter.drawLine(QPointF(b.left(), y), QPointF(b.right(), y));
    const QRectF rect(b.left(), y - 18, b.width(), 18);
    painter.setFont(fontOf(QStringLiteral("Helvetica"), 14));
    painter.setPen(lyric::colorFromRGB(0xFFFFFF, 80));
    const QString text = lyric::lyricTimeText(schedule_, schedule_ >= duration_);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// ---------------------------------------------------------------- drag seek

void LyricScrollView::touchesBegan(const ui::Touch &touch) {
    if (!seekEnabled_) {
        ui::View::touchesBegan(touch);
        return;
    }
    // draging_ is -1 while the direction is undecided, 1 during a seek, and 0 when there is no
    // touch or its movement is ignored.
    draging_ = -1;
    pointStartSeek_ = touch.locationInView(this);
}

void LyricScrollView::touchesMoved(const ui::Touch &touch) {
    if (!seekEnabled_) {
        ui::View::touchesMoved(touch);
        return;
    }
    const QPointF p = touch.locationInView(this);
    const qreal dx = p.x() - pointStartSeek_.x();
    const qreal dy = p.y() - pointStartSeek_.y();
    // The reference point follows the finger, so dy is the step since the last event, as
    // seekToOffset expects, not the whole distance.
    pointStartSeek_ = p;
    if (draging_ == -1) {
        // The first move settles the whole touch: more vertical than horizontal starts a seek,
        // anything else is ignored until the next touch begins.
        if (std::abs(dy) > std::abs(dx)) {
            draging_ = 1;
            beginSeek(dy);
        } else {
            draging_ = 0;
        }
    } else if (draging_ == 1) {
        seekToOffset(dy);
    }
}

void LyricScrollView::touchesEnded(const ui::Touch &touch) {
    if (!seekEnabled_) {
        ui::View::touchesEnded(touch);
        return;
    }
    if (draging_ == 1)
        endSeek(touch.locationInView(this).y() - pointStartSeek_.y());
    draging_ = 0;
}

void LyricScrollView::touchesCancelled(const ui::Touch &touch) {
    if (!seekEnabled_) {
        ui::View::touchesCancelled(touch);
        return;
    }
    if (draging_ == 1)
        cancelSeek();
    draging_ = 0;
}

// The present position is saved before anything moves, so a cancel can return to it, and the
// delegate hears of the start before the first value change.
void LyricScrollView::beginSeek(qreal dy) {
    seeking_ = true;
    seekScheduleCache_ = schedule_;
    if (auto *d = seekDelegate())
        d->onLyricSeekBegin(this);
    seekToOffset(dy);
    setNeedsDisplay();
}

void LyricScrollView::seekToOffset(qreal dy) {
    if (!seeking_ || !lyricParser_ || lyricParser_->lines.empty() || dy == 0 || lyricLines_.empty())
        return;
    const int count = int(lyricLines_.size());
    int current = currentLyricLine_;
    if (current < 0 || current >= count)
        current = lyric::lineIndexAt(*lyricParser_, schedule_);
    if (current <= 0) {
        if (offset_ == 0 && dy > 0)
            return;   // the top is reached
        current = 0;
    }
    if (current >= count) {
        if (offset_ == 0 && dy < 0)
            return;   // the end is reached
        current = count - 1;
        offset_ = lineHeightAt(current);
    }
    offset_ = int(std::clamp(offset_ - dy, -1.0e9, 1.0e9));
    // On the first or last line there is nothing to step to, so the offset may stay outside the
    // line; calcScheduleByOffsetScale limits the fraction to 0..1, which holds the position at
    // that line's start or end.
    if (offset_ < 0) {
        while (current > 0) {
            --current;
            offset_ += lineHeightAt(current);
            if (offset_ >= 0)
                break;
        }
    } else if (offset_ >= lineHeightAt(current)) {
        while (current + 1 < count) {
            offset_ -= lineHeightAt(current);
            ++current;
            if (offset_ < lineHeightAt(current))
                break;
        }
    }
    currentLyricLine_ = current;
    const int height = lineHeightAt(current);
    // The position follows from the offset, 38 of 48 points being about 79% of the line.
    // refreshLyricView below then recomputes offset_ from this position.
    schedule_ = lyricLines_[std::size_t(current)]->calcScheduleByOffsetScale(height > 0 ? double(offset_) / height : 0);
    if (auto *d = seekDelegate())
        d->onLyricSeekValueChange(this);
    refreshLyricView();
}

// The last step is applied while seeking_ is still set, as seekToOffset does nothing without it. A
// delegate may destroy the view in its handler, hence the check after each call.
void LyricScrollView::endSeek(qreal dy) {
    seekToOffset(dy);
    seeking_ = false;
    QPointer<LyricScrollView> self(this);
    if (auto *d = seekDelegate())
        d->onLyricSeekEnd(this);
    if (!self)
        return;
    // Integer division drops the fraction of a second: a position of 83900 ms is reported as 83.
    if (auto *d = delegate())
        d->onUIEventSeek(this, double(schedule_ / 1000));
    if (!self)
        return;
    refreshLyricView();
    setNeedsDisplay();
}

// Returns to the last play position received during the drag, or to the one from before it if none
// came. schedule_ is restored before the delegate is told, so a handler reading it sees the final
// value.
void LyricScrollView::cancelSeek() {
    seeking_ = false;
    schedule_ = seekScheduleCache_;
    QPointer<LyricScrollView> self(this);
    if (auto *d = seekDelegate())
        d->onLyricSeekCancel(this);
    if (!self)
        return;
    seekScheduleCache_ = 0;
    refreshLyricView();
    setNeedsDisplay();
}
