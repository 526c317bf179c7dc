#pragma once
// PYXRefreshTableHeaderView: the pull-to-refresh header above a list: arrow, status text,
// last-update text and spinner. It does not watch the scroll view itself: the list's owner
// forwards every scroll, every end of a drag and the end of a load, and the header asks its
// delegate (weak) whether it is loading and tells it when the user triggered a refresh. Two
// accepted refreshes are at least refreshRestrict seconds apart; a pull that comes sooner shows
// Loading for one second and tells nobody.
//
// States: 0 Pulling (a release now refreshes), 1 Normal, 2 Loading. Times come from the app's
// scheduler (its wall clock and delayed calls), so tests step them with the test clock.

#include "Font.h"
#include "View.h"

#include <QDateTime>
#include <QPointer>

namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class ScrollView;
}
class PYXRefreshTableHeaderView;
class PYXSimpleRefreshTableHeaderView;

class PYXRefreshTableHeaderDelegate {
public:
    virtual ~PYXRefreshTableHeaderDelegate() = default;
    virtual void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) = 0;
    virtual bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) = 0;
    // The circle header asks and tells with itself; a delegate that does not tell the headers
    // apart answers both through the calls above.
    virtual void pyxRefreshTableHeaderDidTriggerRefresh(PYXSimpleRefreshTableHeaderView *) {
        pyxRefreshTableHeaderDidTriggerRefresh(static_cast<PYXRefreshTableHeaderView *>(nullptr));
    }
    virtual bool pyxRefreshTableHeaderDataSourceIsLoading(PYXSimpleRefreshTableHeaderView *) {
        return pyxRefreshTableHeaderDataSourceIsLoading(static_cast<PYXRefreshTableHeaderView *>(nullptr));
    }
    // Optional: an invalid date means "not answered" (the last-update label is emptied).
    virtual QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) { return {}; }
};

class PYXRefreshTableHeaderView : public ui::View {
    Q_OBJECT
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };
    static constexpr double kThreshold = 65;
    static constexpr const char *kLastRefreshKey = "PYXRefreshTableView_LastRefresh";

    // refreshRestrict 7, arrow "blueArrow.png", text colour RGB(126, 116, 144).
    explicit PYXRefreshTableHeaderView(const QRectF &frame = QRectF());
    // The designated form: refreshRestrict 0. The frame is not used: the header is sized from
    // the picture "pyxPullRefreshBackground" and placed above the content.
    PYXRefreshTableHeaderView(const QRectF &frame, const QString &arrowImageName, const QColor &textColor);
    ~PYXRefreshTableHeaderView() override;

    // Runs the plain initialiser again (the table does so when it installs the header): rebuilt
    // subviews with the default arrow and text colour, Normal, no refresh recorded,
    // refreshRestrict 7; the delegate stays.
    virtual void reinitWithFrame(const QRectF &frame);

    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    int refreshRestrict() const { return refreshRestrict_; }
    void setRefreshRestrict(int seconds) { refreshRestrict_ = seconds; }
    State state() const { return state_; }
    void setState(State state);
    void refreshLastUpdatedDate();
    double lastRefreshTime() const { return lastRefreshTime_; }

    virtual void pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView);
    virtual void pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView);
    virtual void pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView);
    virtual void autoRefreshDrag(ui::ScrollView *scrollView);

    ui::Label *statusLabel() const { return statusLabel_; }
    ui::Label *lastUpdatedLabel() const { return lastUpdatedLabel_; }
    ui::ImageView *arrowView() const { return arrow_; }
    ui::ActivityIndicatorView *activityView() const { return spinner_; }

    // Normal's arrow: shown and unturned; coming from Pulling it turns back over 0.18 s.
    static void showArrowForNormal(ui::ImageView *arrow, bool wasPulling);

    // A centred status line in the headers' look (light shadow under the text), added to parent.
    static ui::Label *addStatusLabel(ui::View *parent, const QRectF &frame, const ui::Font &font, const QColor &color);

protected:
    void build(const QString &arrowImageName, const QColor &textColor);
    PYXRefreshTableHeaderDelegate *headerDelegate() const;
    bool delegateIsLoading();
    // The refresh rule shared by a release and autoRefreshDrag: true when the delegate was told.
    bool acceptRefresh(ui::ScrollView *scrollView, bool logTooSoon);
    static void setTopInset(ui::ScrollView *scrollView, double top, double duration);
    virtual int minimumInterval() const { return refreshRestrict_; }
    virtual bool logsTooSoon() const { return true; }
    // Hooks of the subclasses that lay a second layer over the header.
    virtual ui::Label *shownStatusLabel() const { return statusLabel_; }
    virtual ui::ImageView *shownArrow() const { return arrow_; }
    virtual ui::ActivityIndicatorView *shownSpinner() const { return spinner_; }
    double hatHeight_ = 0;

    QPointer<QObject> delegate_;
    State state_ = Normal;
    ui::Label *lastUpdatedLabel_ = nullptr;
    ui::Label *statusLabel_ = nullptr;
    ui::ImageView *arrow_ = nullptr;
    ui::ActivityIndicatorView *spinner_ = nullptr;
    ui::ImageView *background_ = nullptr;
    double lastRefreshTime_ = 0;
    int refreshRestrict_ = 0;
    QString arrowName_;
    QColor textColor_;
};
