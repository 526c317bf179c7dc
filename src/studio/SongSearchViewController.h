#pragma once
// SongSearchViewController: finds accompaniments and singers as the user types. Half a second
// after the last change of the text it asks the combined search and shows the songs in a
// two-section result list and the singers in a strip of portraits above it. A singer opens that
// singer's song list; a song row downloads or opens the song. A live room opens it with its room
// id, so that rows pick songs for the room.
//
// Only one search runs at a time: a text typed while one runs waits for the next edit. The text
// sent is the typed text without white space or control characters, at most kMaxSearchLength
// characters.

#include "BrisaTableViewDelegate.h"
#include "KBaseViewController.h"
#include "KSongTableOwner.h"
#include "SearchBarDelegate.h"
#include "Singer.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class BrisaTableView;
class KSongSearchTableView;
class Song;
class SongSearchIndex;
class UIAsyncImageView;
class kUISearchBar;
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class ScrollView;
}

class SongSearchViewController : public KBaseViewController,
                                 public KSongTableOwner,
                                 public ui::SearchBarDelegate,
                                 public BrisaTableViewDelegate {
    Q_OBJECT
public:
    explicit SongSearchViewController(QObject *parent = nullptr);
    ~SongSearchViewController() override;

    static constexpr int kMaxSearchLength = 50;
    static constexpr double kSearchDelay = 0.5;
    static constexpr double kSingerCellWidth = 93;
    // The text a search sends for what the user typed: no white space, no control or format
    // characters, at most kMaxSearchLength characters (a character pair is never split).
    static QString searchTerm(const QString &typed);
    // The left margin of a strip of one to three singers.
    static double singerMargin(int count);

    QString roomID() const { return roomID_; }
    void setRoomID(const QString &roomID);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    // ---- search bar ----
    bool shouldChangeTextInRange(ui::SearchBar *bar, int location, int length, const QString &text) override;
    void textDidChange(ui::SearchBar *bar, const QString &text) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *bar) override;
    void searchBarTextDidEndEditing(ui::SearchBar *bar) override;
    void searchBarSearchButtonClicked(ui::SearchBar *bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *bar) override;

    // ---- search steps ----
    void startRTSearch(const QString &text);
    void onSearchTimer(const QString &text);
    void doRTSearch(const QString &text);
    void nextSearchPage();
    void back();

    // ---- result list owner ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }

    // ---- singer strip ----
    ui::View *viewForRect(BrisaTableView *strip, const QRectF &rect) override;
    void setDataForView(BrisaTableView *strip, ui::View *view, const ui::IndexPath &indexPath) override;
    int numberOfCells(BrisaTableView *strip, int section) override;
    double heightOrWidthForCell(BrisaTableView *strip, const ui::IndexPath &indexPath) override;
    void setUpBrisaTableView(int count);
    void singerSelect(UIAsyncImageView *portrait);

    kUISearchBar *searchBar() const;
    KSongSearchTableView *searchTableView() const;
    BrisaTableView *singerTableView() const;
    ui::ScrollView *singerScrollView() const;
    ui::View *singerView() const;
    ui::View *searchView() const;
    SongSearchIndex *searchIndex() const { return m_searchIndex.get(); }
    QString searchText() const { return m_searchText; }
    const std::vector<Singer> &singers() const { return singerArray; }
    const QList<std::shared_ptr<Song>> &searchSongs() const { return m_searchSongs; }
    const QList<std::shared_ptr<Song>> &otherSongs() const { return otherSongs_; }
    bool isSearching() const { return searching_; }
    bool hasPendingSearch() const;

private:
    void myInit();
    void onSearchStatus(int status);
    void observeIndex();
    void clearResults();
    void handleTap();
    UIAsyncImageView *makePortrait(const QRectF &frame, int singer);

    QPointer<KSongSearchTableView> m_searchTableView;
    QPointer<kUISearchBar> m_searchBar;
    QPointer<ui::Button> leftButton;
    std::unique_ptr<SongSearchIndex> m_searchIndex;
    std::unique_ptr<fnd::Timer> searchTimer;
    QPointer<BrisaTableView> singerTableView_;
    QPointer<ui::ScrollView> singerScrollView_;
    QPointer<ui::View> singerView_;
    QPointer<ui::View> searchView_;
    std::vector<Singer> singerArray;
    QList<std::shared_ptr<Song>> m_searchSongs;
    QString m_searchText;
    QString roomID_;
    QList<std::shared_ptr<Song>> otherSongs_;
    QString otherTitle;
    bool searching_ = false;
    // The field takes the keys once the screen first shows (a view outside a window cannot).
    bool focusOnAppear_ = true;
};
