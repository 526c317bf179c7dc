#pragma once
// KSongTableView: the one list of songs the library screens share. Its type decides what it
// shows and how rows look and act:
//   0 accompaniments, "SongSimpleCell", name as wide as its text (230 pt at most), no singer
//   1 accompaniments, "SongSimpleCell"
//   2 picked songs (the session's download list), "SongSelectCell" with stripe, swipe delete
//   3 accompaniments, "SongSelectCell" with stripe
//   4 own works (the session's upload list), SongRichImageCell, swipe delete
//   5 accompaniments, "SongSearchCell"
// It pages itself: scrolled 40 pt past its end it asks its owner (kdelegate) for more, once
// until the next reload.

#include "TableViewDataSource.h"
#include "UIMenuBar.h"
#include "UITableViewCustomer.h"

#include <QList>
#include <QPointer>

#include <memory>

class KBaseViewController;
class KSongTableOwner;
class Song;
namespace ui {
class Control;
}

class KSongTableView : public UITableViewCustomer, public ui::TableViewDataSource {
    Q_OBJECT
public:
    using SongList = QList<std::shared_ptr<Song>>;

    explicit KSongTableView(const QRectF &frame = QRectF());
    ~KSongTableView() override;

    SongList tableDataSource() const { return tableDataSource_; }
    void setTableDataSource(const SongList &songs) { tableDataSource_ = songs; }
    int type() const { return type_; }
    void setType(int type);
    bool needEdit() const { return needEdit_; }
    void setNeedEdit(bool e) { needEdit_ = e; }
    QString roomID() const { return roomID_; }
    void setRoomID(const QString &r) { roomID_ = r; }
    std::shared_ptr<Song> uploadSong() const { return uploadSong_; }
    void setUploadSong(const std::shared_ptr<Song> &s) { uploadSong_ = s; }
    bool isBusy() const { return isAskingNextPage(); }
    UIMenuBar *shareMenu() const { return menu_; }

    void reloadData() override;
    void updateProgress();
    void deleteUploadSong(const std::shared_ptr<Song> &song);
    void pushListenView(const std::shared_ptr<Song> &song);
    void onButtonClicked(ui::Control *sender);
    void showShareView();
    void clickAction(int tag);
    void uninstallTips(const QString &text);

    // ---- data source and delegate ----
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

    // The owner's screen (kdelegate's viewController).
    KBaseViewController *ownerScreen() const;
    static QString stripeImage(int row);
    // The chorus takes made on an invitation, titled "合唱列表", pushed from `from`.
    static void pushChorusTakes(KBaseViewController *from, const QString &fcid);

protected:
    KSongTableOwner *songOwner() const;
    // Binds an accompaniment row of the list's layout for `song`; `last` shows the shadow.
    ui::TableViewCell *songCell(const std::shared_ptr<Song> &song, int row, bool last, const QString &layout);
    // A tap on an accompaniment outside a live room: the chorus takes of an invitation, else
    // the accompaniment detail page.
    void openSong(const std::shared_ptr<Song> &song);

private:
    void askNextPageBelow();
    SongList tableDataSource_;
    int type_ = 0;
    bool needEdit_ = false;
    QString roomID_;
    std::shared_ptr<Song> uploadSong_;
    QPointer<UIMenuBar> menu_;
};
