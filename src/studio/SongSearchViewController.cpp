/*
 * Runs a song search while the user types and lists the songs found, with a strip of matching
 * singers above them. Text changes are reduced to a search term, and a new term restarts a timer;
 * when it fires, doRTSearch sends the request. The answer reaches onSearchStatus, which replaces
 * the lists on page 1 and appends on later pages. Two fields tie the steps together: m_searchText
 * is the term last seen in the bar, and searching_ marks a request in progress, which holds back
 * further requests and lets late answers be ignored. Tapping a singer opens that singer's song
 * list.
 */
#include "SongSearchViewController.h"

#include "AppLog.h"
#include "BrisaTableView.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongSearchTableView.h"
#include "Label.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "SongSearchIndex.h"
#include "StringCustom.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "UIAsyncImageView.h"
#include "iVelum.h"
#include "kUISearchBar.h"

#include <QSet>

namespace {
constexpr double kSearchBarHeight = 44;
constexpr double kSingerStripHeight = 112;

// Asks the screen whether the tap on the result list may take the keyboard away: only while
// nothing is typed, so taps on results still reach their rows.
class EmptyTextTap : public QObject, public ui::GestureRecognizerDelegate {
public:
    EmptyTextTap(QObject *parent, std::function<bool()> textIsEmpty) : QObject(parent), empty_(std::move(textIsEmpty)) {}
    bool shouldReceiveTouch(ui::GestureRecognizer *, const ui::Touch &) override { return empty_(); }

private:
    std::function<bool()> empty_;
};

ui::Label *nameLabel(const QRectF &frame) {
    auto *label = new ui::Label(frame);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFontOfSize(15));
    label->setTextColor(QColor(24, 24, 24));
    label->setBackgroundColor(Qt::transparent);
    return label;
}

ui::ImageView *portraitFrame(const QRectF &frame) {
    auto *shadow = new ui::ImageView(frame);
    shadow->setImage(ui::Image::named(QStringLiteral("findSong_shadow.png")));
    // The frame picture lies on top of the portrait, so it must not take the taps meant for the
    // portrait below.
    shadow->setUserInteractionEnabled(false);
    return shadow;
}
}  // namespace

SongSearchViewController::SongSearchViewController(QObject *parent) : KBaseViewController(parent) {}

// Stops the three sources that could still call back: the timer, the download observer and the
// search request.
SongSearchViewController::~SongSearchViewController() {
    if (searchTimer)
        searchTimer->invalidate();
    SongQueue::shared().removeDownloadObserver(this);
    if (m_searchIndex)
        m_searchIndex->cancelRequest();
}

// Reduces typed text to the term that is sent: spaces, control and format characters and broken
// surrogates are dropped, and the rest is cut at kMaxSearchLength characters. " a b" and "ab" give
// the same term, so typing a space starts no new search. Cleaning a term a second time changes
// nothing, which lets doRTSearch apply it again to text that is already clean.
QString SongSearchViewController::searchTerm(const QString &typed) {
    QString out;
    // Just a starting size: characters outside the basic plane take two units each, and the string
    // grows if it needs to.
    out.reserve(std::min<qsizetype>(typed.size(), kMaxSearchLength + 1));
    int characters = 0;
    for (qsizetype i = 0; i < typed.size() && characters < kMaxSearchLength; ++i) {
        const QChar c = typed.at(i);
        // A surrogate pair is one character to the user, so it is tested and counted as one and is
        // not split by the length limit.
        if (c.isHighSurrogate() && i + 1 < typed.size() && typed.at(i + 1).isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, typed.at(i + 1));
            ++i;
            if (QChar::isSpace(u) || QChar::category(u) == QChar::Other_Format)
                continue;
            out.append(QChar::fromUcs4(u));
            ++characters;
            continue;
        }
        // A surrogate that gets here has no partner and could not be encoded, so it is left out.
        if (c.isSurrogate() || c.isSpace())
            continue;
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format)
            continue;
        out.append(c);
        ++characters;
    }
    return out;
}

// Left margin of the singer row for one to three portraits. It shrinks by 47 per added singer to
// keep the row roughly centred in a width of 320: a single portrait 78 wide at 120 leaves 122 on
// its right. Larger counts use the scrolling table and need no margin.
double SongSearchViewController::singerMargin(int count) {
    switch (count) {
    case 1: return 120;
    case 2: return 73;
    case 3: return 26;
    default: return 0;
    }
}

void SongSearchViewController::setRoomID(const QString &roomID) {
    // The room may be set before the view is loaded, so it is kept here and myInit passes it to
    // the table later.
    roomID_ = roomID;
    if (m_searchTableView)
        m_searchTableView->setRoomID(roomID);
}

bool SongSearchViewController::hasPendingSearch() const { return searchTimer && searchTimer->isValid(); }

// Creates the views and starts from empty results. The search bar, both containers and the table
// must exist before myInit, which uses them without null tests.
void SongSearchViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    singerArray.clear();
    m_searchSongs.clear();
    otherSongs_.clear();
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();

    searchView_ = new ui::View(QRectF(0, 0, w, kSearchBarHeight));
    searchView_->setBackgroundColor(QColor(244, 244, 247));
    searchView_->setAutoresizingMask(ui::FlexibleWidth);
    view()->addSubview(searchView_);
    m_searchBar = new kUISearchBar(QRectF(6, 6, w - 12, kSearchBarHeight - 12));
    m_searchBar->setAutoresizingMask(ui::FlexibleWidth);
    searchView_->addSubview(m_searchBar);

    singerView_ = new ui::View(QRectF(0, kSearchBarHeight, w, kSingerStripHeight));
    singerView_->setBackgroundColor(QColor(250, 250, 252));
    singerView_->setAutoresizingMask(ui::FlexibleWidth);
    singerView_->setHidden(true);
    view()->addSubview(singerView_);

    // The table starts directly under the search bar, in the same place as the hidden singer
    // strip. onSearchStatus moves it down once there are singers to show.
    m_searchTableView = new KSongSearchTableView(QRectF(0, kSearchBarHeight, w, h - kSearchBarHeight));
    m_searchTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_searchTableView->setHidden(true);
    view()->addSubview(m_searchTableView);

    myInit();
    m_searchTableView->setHiddenTabBar(true);
}

void SongSearchViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // The flag is cleared only if the bar really took the focus, so a refused attempt is repeated
    // at the next appearance. Once it has worked, coming back from a singer's list does not raise
    // the keyboard again.
    if (focusOnAppear_ && m_searchBar)
        focusOnAppear_ = !m_searchBar->becomeFirstResponder();
}

void SongSearchViewController::myInit() {
    m_searchTableView->setType(5);
    m_searchTableView->setKdelegate(this);
    m_searchTableView->setRoomID(roomID_);
    QPointer<SongSearchViewController> self(this);

    leftButton = new ui::Button(QRectF(0, 0, 32, m_searchBar->height()));
    leftButton->setImage(ui::Image::named(QStringLiteral("nav_back")));
    // Handlers hold the screen weakly, because the views and timers they are attached to could
    // still call after it is gone.
    leftButton->addTarget(this, [self](ui::Control *) {
        if (self)
            self->back();
    }, ui::ControlEventTouchUpInside);
    m_searchBar->setLeftButton(leftButton);

    ui::TextField *field = m_searchBar->textField();
    field->setFont(ui::Font::systemFontOfSize(14));
    field->setBackgroundColor(Qt::white);
    field->setTextColor(Qt::black);
    m_searchBar->setBackgroundColor(Qt::white);
    m_searchBar->setPlaceholder(QStringLiteral("首字母和关键字搜索都可以哦"));
    m_searchBar->layer()->setBorderWidth(0.5);
    m_searchBar->layer()->setBorderColor(QColor(192, 194, 207));
    m_searchBar->setDelegate(this);

    for (ui::View *container : {searchView_.data(), singerView_.data()}) {
        container->layer()->setBorderWidth(1);
        container->layer()->setBorderColor(QColor(217, 216, 224));
    }

    auto *tap = new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->handleTap();
    });
    // The touch goes on to the table as well, so recognising the tap does not take it away from
    // the rows.
    tap->setCancelsTouchesInView(false);
    // The delegate is made a child of the recogniser, so it lives exactly as long as it can be
    // asked.
    tap->setDelegate(new EmptyTextTap(tap, [self] { return self && self->m_searchBar && self->m_searchBar->text().isEmpty(); }));
    m_searchTableView->addGestureRecognizer(tap);
}

void SongSearchViewController::handleTap() {
    appLog(QStringLiteral("Success"));
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
}

void SongSearchViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, true);
    QPointer<SongSearchViewController> self(this);
    // Removed before it is added, so a second appearance without a disappearance in between does
    // not register twice.
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().addDownloadObserver(this, [self](const fnd::KeyChange &change) {
        appLog(QStringLiteral("DareVizozuViewController observeValueForKeyPath %1").arg(change.key));
        appLog(QStringLiteral("DareVizozuViewController KVO download"));
        if (self && self->m_searchTableView)
            self->m_searchTableView->updateProgress();
    });
    // Download progress was not observed while the screen was away, so rows that are already
    // listed are drawn again with the current state.
    if (m_searchTableView && (!m_searchSongs.isEmpty() || !otherSongs_.isEmpty()))
        m_searchTableView->reloadData();
}

void SongSearchViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    SongQueue::shared().removeDownloadObserver(this);
    cancelRequest();
}

void SongSearchViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // Once the view has been released there is nowhere to show results, so a waiting search is
    // dropped.
    if (!isViewLoaded() && searchTimer)
        searchTimer->invalidate();
}

void SongSearchViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_searchIndex)
        m_searchIndex->cancelRequest();
    // Has to be reset here, because a cancelled request may send no final status. If it stayed
    // set, doRTSearch and nextSearchPage would refuse to start. It also makes onSearchStatus
    // ignore an answer that still arrives.
    searching_ = false;
    common::hideActvityIndicator(this);
}

// ---- search bar ----

bool SongSearchViewController::shouldChangeTextInRange(ui::SearchBar *bar, int location, int length, const QString &text) {
    // Works out the text as it will be after this edit, since the bar still holds the old one.
    // With "abc", typing d at position 3 gives "abcd", and a backspace at position 2 gives "ab".
    // An insertion in the middle is not modelled; textDidChange sees the real text afterwards and
    // corrects the term.
    QString predicted = custom::stripEditSpace(bar->text());
    if (location >= predicted.size()) {
        // Deleting at the end of the text removes nothing, so the results and the term stay as
        // they are.
        if (text.isEmpty())
            return true;
        predicted += text;
    } else if (text.isEmpty() && !predicted.isEmpty()) {
        predicted.chop(1);
    }
    Q_UNUSED(length);
    // The list follows the predicted text, so it appears with the first character and goes with
    // the last, without waiting for a search.
    if (m_searchTableView)
        m_searchTableView->setHidden(predicted.isEmpty());
    const QString term = searchTerm(predicted);
    appLog(QStringLiteral("searchBar shouldChangeTextInRange %1 : %2").arg(term, m_searchText));
    // Restarting for an unchanged term would only delay its search. Going from "ab" to "ab "
    // leaves the term alone and the timer running.
    if (term != m_searchText) {
        m_searchText = term;
        if (!term.isEmpty())
            startRTSearch(term);
    }
    return true;
}

void SongSearchViewController::textDidChange(ui::SearchBar *, const QString &text) {
    // An emptied bar ends the search completely: the request first, then the results and the
    // waiting timer.
    if (text.isEmpty()) {
        cancelRequest();
        clearResults();
        return;
    }
    const QString term = searchTerm(text);
    // When the prediction was right the term is already recorded and nothing happens here. With no
    // term recorded this does not start one; the first term comes from shouldChangeTextInRange.
    if (term != m_searchText && !m_searchText.isEmpty()) {
        m_searchText = term;
        if (!term.isEmpty())
            startRTSearch(term);
    }
}

void SongSearchViewController::clearResults() {
    m_searchSongs.clear();
    otherSongs_.clear();
    // Forgetting the term matters too: typing the same word again must count as a change and start
    // a search.
    m_searchText.clear();
    // Without this a search still waiting on the timer would fill the list again after it was
    // cleared.
    if (searchTimer)
        searchTimer->invalidate();
    if (m_searchTableView) {
        // The table holds lists of its own, so emptying the screen's lists alone would leave the
        // old rows visible.
        m_searchTableView->songs.clear();
        m_searchTableView->otherSongs.clear();
        m_searchTableView->reloadData();
        m_searchTableView->setHidden(true);
    }
    if (singerView_)
        singerView_->setHidden(true);
}

void SongSearchViewController::searchBarTextDidBeginEditing(ui::SearchBar *bar) {
    appLog(QStringLiteral("searchBarBeginEditing"));
    // Brings the list into line with the bar when editing starts. With text in the bar the singer
    // strip keeps its state, so earlier results stay usable.
    const bool hasText = !bar->text().isEmpty();
    if (m_searchTableView)
        m_searchTableView->setHidden(!hasText);
    if (!hasText && singerView_)
        singerView_->setHidden(true);
}

void SongSearchViewController::searchBarTextDidEndEditing(ui::SearchBar *) {
    appLog(QStringLiteral("searchBarTextDidEndEditing"));
}

void SongSearchViewController::searchBarSearchButtonClicked(ui::SearchBar *bar) {
    // The keyboard goes away even when there is nothing to search for.
    bar->resignFirstResponder();
    if (bar->text() == QLatin1String("\n"))
        return;
    // Goes through the timer as well, which replaces a search that was already waiting instead of
    // running a second one beside it.
    if (!bar->text().isEmpty() && !m_searchText.isEmpty())
        startRTSearch(searchTerm(m_searchText));
}

void SongSearchViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) {
    appLog(QStringLiteral("searchBarCancelButtonClicked"));
    cancelRequest();
    clearResults();
    bar->resignFirstResponder();
}

// ---- search steps ----

void SongSearchViewController::startRTSearch(const QString &text) {
    if (!searchTimer)
        searchTimer = std::make_unique<fnd::Timer>();
    // Each call discards the previous wait, so the search runs once typing pauses: a, ab and abc
    // typed within kSearchDelay of each other lead to one request, for abc.
    searchTimer->invalidate();
    QPointer<SongSearchViewController> self(this);
    searchTimer->start(this, kSearchDelay, false, [self, text] {
        if (self)
            self->onSearchTimer(text);
    });
}

void SongSearchViewController::onSearchTimer(const QString &text) {
    appLog(QStringLiteral("onSearchTimer %1").arg(text));
    doRTSearch(text);
    // Invalidated after it fires, so hasPendingSearch no longer reports a waiting search.
    if (searchTimer)
        searchTimer->invalidate();
}

// Needs m_searchIndex to exist. Both kinds of request call it again before refresh, because an
// observation covers one request.
void SongSearchViewController::observeIndex() {
    QPointer<SongSearchViewController> self(this);
    m_searchIndex->initWithObserverContext(this, nullptr, [self](const fnd::KeyChange &c) {
        if (self)
            self->onSearchStatus(int(c.newValue.toInt64()));
    });
}

void SongSearchViewController::doRTSearch(const QString &text) {
    const QString term = searchTerm(text);
    if (term.isEmpty() || searching_)
        return;
    if (!m_searchIndex)
        m_searchIndex = std::make_unique<SongSearchIndex>();
    // The old request is stopped before the index is emptied, so its answer cannot land in the new
    // term's results. Page 0 means that nothing has been received yet for this term, and needMore
    // relies on that.
    m_searchIndex->cancelRequest();
    m_searchIndex->reset();
    m_searchIndex->page = 0;
    m_searchIndex->key = term;
    observeIndex();
    // Set before refresh, because onSearchStatus drops a status that comes while the flag is off,
    // even one delivered during the call.
    searching_ = true;
    common::showActivityIndicator(this);
    m_searchIndex->refresh();
}

void SongSearchViewController::nextSearchPage() {
    if (!m_searchIndex || searching_)
        return;
    // Unlike doRTSearch, this leaves the index's key and page alone, so the request continues the
    // current term instead of starting over.
    m_searchIndex->cancelRequest();
    observeIndex();
    searching_ = true;
    common::showActivityIndicator(this);
    m_searchIndex->refresh();
}

void SongSearchViewController::back() { common::popView(this); }

bool SongSearchViewController::needMore(ui::TableView *table) {
    // Page 0 means no answer has come yet, so there is nothing to continue. With five pages, page
    // 2 asks for more and page 5 does not. The searching_ test keeps scrolling from sending a
    // second request while one is running.
    return table == m_searchTableView && m_searchIndex && !searching_ && m_searchIndex->page > 0 &&
           m_searchIndex->page < m_searchIndex->pageCount;
}

void SongSearchViewController::doMore(ui::TableView *table) {
    // Checked again here, so a call made without asking needMore first cannot start an unwanted
    // request.
    if (needMore(table))
        nextSearchPage();
}

void SongSearchViewController::onSearchStatus(int status) {
    // 3 is handled below as a finished load and 4 as a failed one; other values are steps on the
    // way and need no action.
    if (status != 3 && status != 4)
        return;
    // Each context hears its request once; a late second status changes nothing.
    if (!searching_)
        return;
    // Cleared before either outcome is handled, so every return below leaves the screen ready for
    // another request.
    searching_ = false;
    if (status == 4) {
        if (iVelum *toast = iVelum::makeText(StudioText::localized(QStringLiteral("NetWorking Proplem"))))
            toast->show();
        // A failure keeps the songs already listed and only ends the progress display.
        common::hideActvityIndicator(this);
        if (m_searchTableView)
            m_searchTableView->reloadData();
        return;
    }
    if (!m_searchTableView || !m_searchIndex)
        return;
    const double vw = view()->bounds().width();
    const double vh = view()->bounds().height();
    // Page 1 answers a new term, so it replaces the lists and sets the layout again. Later pages
    // skip this block and keep the singers, the frame and the scroll position.
    if (m_searchIndex->page == 1) {
        m_searchSongs.clear();
        otherSongs_.clear();
        singerArray = m_searchIndex->singers;
        if (!singerArray.empty()) {
            // If the bar was cleared in the meantime the strip stays hidden, even though singers
            // came back.
            if (!m_searchText.isEmpty())
                singerView_->setHidden(false);
            const QRectF strip = singerView_->frame();
            // The list takes the space below the strip, less 20 at the bottom. In a view 480 high,
            // with the strip at 44 and 112 high, it starts at 156 and is 304 high, ending at 460.
            const QRectF list(0, strip.bottom(), m_searchTableView->width(), vh - strip.y() - strip.height() - 20);
            QPointer<KSongSearchTableView> table(m_searchTableView);
            ui::View::animate(0.3, [table, list] {
                if (table)
                    table->setFrame(list);
            });
            setUpBrisaTableView(int(singerArray.size()));
        } else {
            singerView_->setHidden(true);
            const QRectF bar = searchView_->frame();
            // Without singers the list moves back up under the search bar. In the same 480 view it
            // starts at 44 and is 416 high, so it ends at 460 as before.
            m_searchTableView->setFrame(QRectF(0, bar.bottom(), vw, vh - bar.y() - bar.height() - 20));
        }
        // A new term begins at the top; otherwise the offset of the previous results would carry
        // over.
        m_searchTableView->scrollToTop(false);
    }
    // Songs already listed (a repeated page or item) are not appended twice.
    QSet<QString> listed;
    for (const auto &s : m_searchSongs)
        listed.insert(s->uid());
    int added = 0;
    for (const auto &s : m_searchIndex->songs)
        if (s && !listed.contains(s->uid())) {
            listed.insert(s->uid());
            m_searchSongs.append(s);
            ++added;
        }
    // The second list has a set of its own, so a song found in both groups is shown in both.
    QSet<QString> others;
    for (const auto &s : otherSongs_)
        others.insert(s->uid());
    for (const auto &s : m_searchIndex->other.songs)
        if (s && !others.contains(s->uid())) {
            others.insert(s->uid());
            otherSongs_.append(s);
        }
    otherTitle = m_searchIndex->other.title;
    // The table draws from its own lists, so they are brought up to date together before the
    // reload.
    m_searchTableView->songs = m_searchSongs;
    m_searchTableView->otherSongs = otherSongs_;
    m_searchTableView->otherTitle = otherTitle;
    if (m_searchIndex->songs.empty() && otherSongs_.isEmpty())
        if (iVelum *toast = iVelum::makeText(QStringLiteral("什么也没搜到")))
            toast->show();
    Q_UNUSED(added);
    m_searchTableView->reloadData();
    common::hideActvityIndicator(this);
}

// ---- singer strip ----

UIAsyncImageView *SongSearchViewController::makePortrait(const QRectF &frame, int singer) {
    // Creates a tappable portrait. customTag holds the position in singerArray, and singerSelect
    // reads it when the tap comes rather than when the portrait is made, so a reused portrait can
    // be given another singer.
    auto *portrait = new UIAsyncImageView(frame);
    portrait->setDefaultImage();
    portrait->customTag = singer;
    QPointer<SongSearchViewController> self(this);
    portrait->addTarget(this, [self, portrait](ui::Control *) {
        if (self)
            self->singerSelect(portrait);
    }, ui::ControlEventTouchUpInside);
    return portrait;
}

// Fills the strip in one of two ways: up to three singers are placed in a plain scroll view, more
// go into a scrolling table that reuses its cells. Whichever is not in use is hidden, since both
// lie in the same container.
void SongSearchViewController::setUpBrisaTableView(int count) {
    if (!singerView_)
        return;
    const QSizeF size = singerView_->bounds().size();
    if (count > 3) {
        if (singerScrollView_)
            singerScrollView_->setHidden(true);
        // The table is built once and kept for later searches, so its cell count and offset are
        // set again below. Without that it would keep the previous term's length and scroll
        // position.
        if (!singerTableView_) {
            singerTableView_ = new BrisaTableView(QRectF(QPointF(0, 0), size), count, kSingerCellWidth);
            singerTableView_->setBackgroundColor(Qt::transparent);
            singerTableView_->setCellBackgroundColor(Qt::transparent);
            singerTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleBottomMargin);
            singerTableView_->tableView()->setPagingEnabled(false);
            singerTableView_->setDelegate(this);
            singerView_->addSubview(singerTableView_);
        }
        singerTableView_->setNumberOfCells(count);
        singerTableView_->setContentOffset(QPointF(0, 0), false);
        singerTableView_->setHidden(false);
        singerTableView_->reloadData();
        return;
    }
    if (singerTableView_)
        singerTableView_->setHidden(true);
    // These portraits belong to fixed singers, so the old view is thrown away and built again for
    // each result.
    if (singerScrollView_)
        singerScrollView_->removeFromSuperviewAndDelete();
    auto *scroll = new ui::ScrollView(QRectF(QPointF(0, 0), size));
    scroll->setBackgroundColor(Qt::transparent);
    scroll->setScrollEnabled(true);
    scroll->setContentSize(size);
    // The content is exactly as wide as the view; the bounce lets the strip still move under the
    // finger.
    scroll->setAlwaysBounceHorizontal(true);
    const double m = singerMargin(count);
    for (int i = 0; i < count && i < int(singerArray.size()); ++i) {
        // Portraits stand one cell width apart: with two singers the first is at 73 and the second
        // at 73 plus kSingerCellWidth.
        const double x = m + kSingerCellWidth * i;
        UIAsyncImageView *portrait = makePortrait(QRectF(x, 11, 78, 78), i);
        portrait->LoadImage(singerArray.at(size_t(i)).image);
        scroll->addSubview(portrait);
        // Three units larger than the portrait on each side: 78 grows to 84, and the top moves
        // from 11 to 8.
        scroll->addSubview(portraitFrame(QRectF(x - 3, 8, 84, 84)));
        ui::Label *name = nameLabel(QRectF(x, size.height() - 20, 78, 16));
        name->setText(singerArray.at(size_t(i)).name);
        scroll->addSubview(name);
    }
    singerScrollView_ = scroll;
    singerView_->addSubview(scroll);
    scroll->setHidden(false);
}

int SongSearchViewController::numberOfCells(BrisaTableView *, int) { return int(singerArray.size()); }

double SongSearchViewController::heightOrWidthForCell(BrisaTableView *, const ui::IndexPath &) { return kSingerCellWidth; }

// Builds an empty cell for the strip's table, and setDataForView fills it. Tags 1 and 2 are how
// that method finds the portrait and the name, so they must match there. The singer is -1 until
// then, which singerSelect ignores.
ui::View *SongSearchViewController::viewForRect(BrisaTableView *, const QRectF &rect) {
    auto *cell = new ui::View(rect);
    cell->setBackgroundColor(Qt::transparent);
    UIAsyncImageView *portrait = makePortrait(QRectF(7.5, 11, 78, 78), -1);
    portrait->setTag(1);
    cell->addSubview(portrait);
    ui::Label *name = nameLabel(QRectF(7.5, rect.height() - 20, 78, 16));
    name->setTag(2);
    cell->addSubview(name);
    cell->addSubview(portraitFrame(QRectF(4.5, 8, 84, 84)));
    return cell;
}

void SongSearchViewController::setDataForView(BrisaTableView *, ui::View *view, const ui::IndexPath &indexPath) {
    const int i = indexPath.row;
    // The table may ask for a row beyond the current singers, so the index is checked before it is
    // used.
    if (!view || i < 0 || i >= int(singerArray.size()))
        return;
    const Singer &singer = singerArray.at(size_t(i));
    if (auto *name = qobject_cast<ui::Label *>(view->viewWithTag(2)))
        name->setText(singer.name);
    if (auto *portrait = qobject_cast<UIAsyncImageView *>(view->viewWithTag(1))) {
        // Updated together with the picture, so a tap on a reused cell opens the singer it now
        // shows.
        portrait->customTag = i;
        portrait->LoadImage(singer.image);
    }
}

void SongSearchViewController::singerSelect(UIAsyncImageView *portrait) {
    const int i = portrait ? portrait->customTag : -1;
    // Turns away a portrait that was not filled yet (-1) and one left from a longer list of
    // singers.
    if (i < 0 || i >= int(singerArray.size()))
        return;
    // Taken as a copy, so the name stays valid even if singerArray is replaced while the new
    // screen is created and pushed.
    const Singer singer = singerArray.at(size_t(i));
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("SongTableViewController"),
        fnd::Value{{"nib", QString("SongTableView")}, {"search", singer.name}, {"type", 0}, {"tableType", 0}});
    list->setTitle(singer.name);
    KBaseViewController::lastPushed = list;
    common::pushView(this, list);
}

// ---- parts, for tests and owners ----

kUISearchBar *SongSearchViewController::searchBar() const { return m_searchBar; }
KSongSearchTableView *SongSearchViewController::searchTableView() const { return m_searchTableView; }
// Created at the first result with more than three singers, so it can be null even after the view
// has loaded.
BrisaTableView *SongSearchViewController::singerTableView() const { return singerTableView_; }
// Made anew for each result with one to three singers, so callers should fetch it again after a
// search instead of keeping the pointer.
ui::ScrollView *SongSearchViewController::singerScrollView() const { return singerScrollView_; }
ui::View *SongSearchViewController::singerView() const { return singerView_; }
ui::View *SongSearchViewController::searchView() const { return searchView_; }
