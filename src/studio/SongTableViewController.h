#pragma once
// SongTableViewController: the accompaniments of one server list (a singer's songs, or a list the
// server gives by its URL), paged through a Channel into a song list whose rows download and
// sing. The title board switches between the list's sub-lists.

#include "KBaseViewController.h"
#include "KSongTableOwner.h"
#include "KSongTableView.h"
#include "TitleBoard.h"

#include <QList>

#include <memory>

class Channel;
class Song;

class SongTableViewController : public KBaseViewController, public KSongTableOwner, public TitleBoardDelegate {
    Q_OBJECT
public:
    explicit SongTableViewController(QObject *parent = nullptr);
    ~SongTableViewController() override;

    // Called before the screen loads: the key (a singer's name, a keyword or the list URL), the
    // Channel type (0 singer, 5 the key is the list's URL) and the song list's type.
    void setSearch(const QString &key, int type, int tableType);

    KSongTableView *tableView() const { return m_tableView; }
    Channel *channel() const { return m_searchChannel.get(); }
    bool isNeedSearch() const { return isNeedSearch_; }
    int pageCounter() const { return pages_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void cancelRequest() override;

    void doSearch();
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    void didSelectAtIndex(const ui::IndexPath &indexPath) override;

private:
    void onChannelStatus(int status);

    QPointer<KSongTableView> m_tableView;
    std::unique_ptr<Channel> m_searchChannel;
    QString m_searchKeywords;
    int m_searchType = 0;
    int m_tableType = 0;
    bool isNeedSearch_ = false;
    // A page that brought nothing new ends the paging, so a server that repeats its last page
    // is not asked again and again.
    bool exhausted_ = false;
    QList<std::shared_ptr<Song>> rows_;
    int pages_ = 0;
};
