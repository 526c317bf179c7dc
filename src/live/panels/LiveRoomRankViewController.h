#pragma once
// A match room's ranking: the user's own place on top (ranked: the place in large lilac with the
// best score; not yet: a grey invitation to sing), the ranked singers below ("1." ...), whose rows
// open the user card, and a share button that hands a watermarked picture of the list to the
// live share screen (only once the user has a place).

#include "KBaseViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>

class LiverUserList;
class Room;
class UIAsyncImageView;
namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
}

class LiveRoomRankViewController : public KBaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 80;
    // Set-up from the screen factory: {"room": the room's dictionary}.
    explicit LiveRoomRankViewController(QObject *parent = nullptr);
    ~LiveRoomRankViewController() override;
    static void registerMaker();

    void setCurrentRoom(std::shared_ptr<Room> room);
    std::shared_ptr<Room> currentRoom() const { return room_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void getRoomRank();
    void drawHeader();
    void onButtonClicked();

    LiverUserList *roomRankList() const { return list_.get(); }
    ui::TableView *roomRankTableView() const;
    ui::View *headerView() const;
    ui::Label *rankNumber() const;
    ui::Label *scoreHeader() const;

    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int section) override;
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    void buildHeader(double width);
    void onStatus(int status);
    void showTableViewTailView();

    std::shared_ptr<Room> room_;
    QString rid_;
    std::unique_ptr<LiverUserList> list_;
    QPointer<ui::TableView> table_;
    QPointer<ui::View> header_;
    QPointer<UIAsyncImageView> avatar_;
    QPointer<UIAsyncImageView> levelImage_;
    QPointer<ui::Label> nickName_;
    QPointer<ui::Label> rankNumber_;
    QPointer<ui::Label> scoreHeader_;
    QPointer<ui::ImageView> genderImage_;
    QPointer<ui::ImageView> authImage_;
};
