#pragma once
// The play-list screen: the online list ("playlist.plist") and the downloads
// ("localPlaylist.plist") under two tabs. A chosen row becomes the current item of its list,
// which becomes the default list, and the screen closes; the loop button switches the shown list
// between loop-the-list and single; edit mode deletes rows or clears a whole list (the downloads'
// files with it). Downloads started from rows raise a badge on the downloads tab.

#include "AlertViewDelegate.h"
#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "PlaylistTableDelegate.h"

class PlayListTableView;
namespace ui {
class Button;
class Label;
class View;
}

class PlayListViewController : public KBaseViewController,
                               public PlaylistTableDelegate,
                               public HatRefreshHeadDelegate,
                               public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kOnlineTab = 0;
    static constexpr int kDownloadsTab = 1;

    explicit PlayListViewController(QObject *parent = nullptr);
    ~PlayListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void initPlaylist();
    void settitleText(int count);
    void showMorenView();
    void hideTableView();
    void getTablePosition();
    void editPlayList(int tag);   // 1 edit, 2 clear, 3 done
    void isLoopPlay();
    void callBack();              // a row started a new download

    void HatRefreshHeadButtonClicked(HatRefreshHeadView *view, int index) override;
    void didSelectIndexPath(PlayListTableView *table, const ui::IndexPath &indexPath) override;
    void commiteditForIndex(PlayListTableView *table, const ui::IndexPath &indexPath) override;
    void replaceWithArray(PlayListTableView *table, const QList<PlayItem> &items) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    using KBaseViewController::clickedButtonAtIndex;

    int currentPlayList() const { return current_; }
    QString titleText() const { return title_; }
    int badge() const { return badge_; }
    bool isEdit() const { return isEdit_; }
    PlayListTableView *tempListTableView() const { return online_; }
    PlayListTableView *localListTableView() const { return local_; }
    PlayListTableView *shownTable() const;
    ui::Label *badgeLabel() const { return badgeLabel_; }
    ui::Button *loopButton() const { return loop_; }
    ui::Button *editButton() const { return edit_; }
    ui::View *blankView() const { return blank_; }
    HatRefreshHeadView *hatView() const { return hat_; }

private:
    QString shownListName() const;
    void toggleEdit();
    void fillShown();
    void clearShownList();

    int current_ = kOnlineTab;
    PlayListTableView *online_ = nullptr;
    PlayListTableView *local_ = nullptr;
    HatRefreshHeadView *hat_ = nullptr;
    ui::Button *tabs_[2] = {nullptr, nullptr};
    ui::Label *badgeLabel_ = nullptr;
    ui::Button *edit_ = nullptr;
    ui::Button *loop_ = nullptr;
    ui::View *clearAll_ = nullptr;
    ui::View *blank_ = nullptr;
    bool isEdit_ = false;
    int badge_ = 0;
    QString title_;
};
