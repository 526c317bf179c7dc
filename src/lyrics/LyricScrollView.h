#pragma once
// The lyric display of every screen that plays or records a song. The host creates the view,
// calls initExtraData, sets its look and display mode (type), gives it a lyric address
// (loadLyric), switches it on (setActive) and feeds it the play position in ms (setSchedule).
// The view loads or downloads the ".lrc" / ".lrcx" file, parses it, lays every line out as a
// LyricSplitedLine and redraws 20 times a second while active:
//   type 0  a scrolling list, the current line at the vertical middle, fading in and out;
//   type 1  the current line alone, centred;
//   type 2  sing mode: two alternating lines with the word highlight, paragraphs and the
//           three-dot count-down before each paragraph;
//   type 3  sing mode without highlight, count-down or status text.
// Without lyrics it shows a status text (lyricStatus: 0 none, 1 loaded, 2 searching, 3 the
// download failed, 4 no lyric file, 5 only the whole-page text exists). With seekEnabled a
// vertical drag moves the position and reports it to the delegate.
//
// Main thread only. The redraw timer runs on fnd::Scheduler (tests step it with the test clock).

#include "LyricSplitedLineDelegate.h"
#include "View.h"
#include "WeakRef.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CLyricParser;
class LyricDownload;
class LyricScrollViewDelegate;
class LyricSplitedLine;
class PlayerUIEventDelegate;

namespace fnd {
class Timer;
}

class LyricScrollView : public ui::View, public LyricSplitedLineDelegate {
    Q_OBJECT
public:
    static constexpr double kRedrawInterval = 0.05;   // seconds
    static constexpr int kMaskBand = 8;               // points of fade at the top and bottom
    static constexpr int kMinLayoutWidth = 60;        // narrower text widths show the status text
    // Sing mode sets its lines against the view's left and right edges: a view as wide as the
    // screen stands this far in from each side, so no first or last character (nor its shadow)
    // touches the screen's edge.
    static constexpr double kSingSideMargin = 10;

    // What one redraw draws (drawRect paints exactly this).
    struct DrawItem {
        int line = 0;                // index into lyricLines()
        QRectF base;                 // where the line is drawn from (see extend)
        int align = 0;               // lyric::Align
        bool highlighted = false;    // with the word highlight (else one colour)
        std::int64_t position = 0;   // the play position the colours are taken at
        bool extend = false;         // the line grows upward from base
        bool fade = false;
    };
    struct DrawPlan {
        std::vector<DrawItem> lines;
        QString statusText;          // empty: none
        int guideDots = 0;           // count-down dots, drawn in guideRect
        QRectF guideRect;
        bool scheduleLine = false;   // the seek read-out
    };

    explicit LyricScrollView(const QRectF &frame = QRectF());
    ~LyricScrollView() override;

    // Defaults, the line list, no seek, no load; then reset. Call once after creating the view.
    void initExtraData();

    // ---- look and mode ----
    PlayerUIEventDelegate *delegate() const;
    void setDelegate(PlayerUIEventDelegate *delegate);   // weak when a QObject
    QString textFont() const { return textFont_; }
    void setTextFont(const QString &name) { textFont_ = name; }
    int textSize() const { return textSize_; }
    void setTextSize(int points) { textSize_ = points; }
    int lineHeight() const { return lineHeight_; }
    void setLineHeight(int points) { lineHeight_ = points; }
    QColor textColor() const override { return textColor_; }
    void setTextColor(const QColor &c) { textColor_ = c; }
    QColor textColorHighlighted() const override { return textColorHighlighted_; }
    void setTextColorHighlighted(const QColor &c) { textColorHighlighted_ = c; }
    QColor shadowColor() const override { return shadowColor_; }
    void setShadowColor(const QColor &c) { shadowColor_ = c; }
    QColor strokeColor() const override { return strokeColor_; }
    void setStrokeColor(const QColor &c) { strokeColor_ = c; }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    bool seekEnabled() const { return seekEnabled_; }
    void setSeekEnabled(bool on) { seekEnabled_ = on; }
    int lyricShowView() const { return lyricShowView_; }
    void setLyricShowView(int v) { lyricShowView_ = v; }
    int duration() const { return duration_; }
    void setDuration(int ms) { duration_ = ms; }

    // ---- lyric and position ----
    // A file URL (or an absolute path) is parsed at once; a web address is downloaded into the
    // lyrics folder, using the copy there while the download runs or when it fails. A second web
    // load while a download runs is ignored.
    void loadLyric(const QString &url);
    int lyricStatus() const { return lyricStatus_; }
    // Any status but 1 clears the lyric; then lays out and refreshes when lines are present.
    void setLyricStatus(int status);
    CLyricParser *lyricParser() const { return lyricParser_.get(); }
    // Takes the parser (dropping the one it replaces); lay out with setLyricStatus(1).
    void setLyricParser(std::unique_ptr<CLyricParser> parser);
    bool active() const { return active_; }
    void setActive(bool active);
    int schedule() const { return schedule_; }
    // Ignored during a redraw; while seeking only remembered; else taken, and an inactive view
    // refreshes at once (an active one at its next tick).
    void setSchedule(int ms);
    void scrollToSchedule(int ms);
    // No seek, position and length 0, no lyric.
    void reset();
    // Switches the view off and cancels a running download.
    void cancelLoad();

    // ---- state ----
    const std::vector<std::unique_ptr<LyricSplitedLine>> &lyricLines() const { return lyricLines_; }
    int currentLyricLine() const { return currentLyricLine_; }
    int offset() const { return offset_; }
    bool isSeeking() const { return seeking_; }
    bool isLoading() const { return loading_; }
    bool isDrawing() const { return isDrawing_; }
    bool isAnimating() const;   // the redraw timer runs
    LyricDownload *request() const { return request_; }

    // What the next redraw draws at the current position.
    DrawPlan drawPlan() const;

    // ---- view ----
    void layoutSubviews() override;
    void didMoveToSuperview() override;   // a view new on screen lays out once, as on the phone
    void drawRect(QPainter *painter, const QRectF &rect) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void touchesBegan(const ui::Touch &touch) override;
    void touchesMoved(const ui::Touch &touch) override;
    void touchesEnded(const ui::Touch &touch) override;
    void touchesCancelled(const ui::Touch &touch) override;

private:
    LyricScrollViewDelegate *seekDelegate() const;
    std::unique_ptr<CLyricParser> parseFile(const QString &path, bool *ok) const;
    void takeParser(std::unique_ptr<CLyricParser> parser);
    void loadRemote(const QString &url);
    void setRequest(LyricDownload *request);

    void clearLyricContent();
    void updateLyricContent();
    int splitLyricLines();
    void refreshLyricView();
    void startLyricAnimatioin();
    void stopLyricAnimatioin();
    void animationTimerCallback();

    void planLyric(DrawPlan &plan) const;
    void drawLyric(QPainter &painter, const DrawPlan &plan) const;
    void drawEmptyInfo(QPainter &painter, const QString &text) const;
    void drawGuide(QPainter &painter, const DrawPlan &plan) const;
    void drawScheduleLine(QPainter &painter) const;

    int lineHeightAt(int index) const;   // sub-lines x lineHeight
    void beginSeek(qreal dy);
    void seekToOffset(qreal dy);
    void endSeek(qreal dy);
    void cancelSeek();

    ui::WeakRef<PlayerUIEventDelegate> delegate_;
    QString textFont_ = QStringLiteral("Helvetica");
    int textSize_ = 16;
    int lineHeight_ = 48;
    QColor textColor_ = Qt::gray;
    QColor textColorHighlighted_ = Qt::white;
    QColor shadowColor_ = Qt::black;
    QColor strokeColor_;
    int lyricStatus_ = 0;
    std::unique_ptr<CLyricParser> lyricParser_;
    std::vector<std::unique_ptr<LyricSplitedLine>> lyricLines_;
    int currentLyricLine_ = -1;
    int offset_ = 0;
    bool active_ = false;
    int schedule_ = 0;
    int duration_ = 0;
    std::unique_ptr<fnd::Timer> animationTimer_;
    bool seekEnabled_ = false;
    int seekScheduleCache_ = 0;
    bool seeking_ = false;
    int draging_ = 0;
    QPointF pointStartSeek_;
    bool loading_ = false;
    int type_ = 0;
    bool isDrawing_ = false;
    int lyricShowView_ = 0;
    LyricDownload *request_ = nullptr;
    bool masked_ = false;
    QImage maskBuffer_;
};
