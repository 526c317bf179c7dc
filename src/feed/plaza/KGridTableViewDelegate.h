#pragma once
// What a screen hosting a picture grid hears from it. Tap operations receive the tapped picture
// view; the item is its custom object. Every operation is optional.

#include "KTableDelegate.h"

#include "AnimationInfo.h"

namespace ui {
class Control;
}
class KGrideTableView;

class KGridTableViewDelegate : public KTableDelegate {
public:
    bool needMore(ui::TableView *) override { return false; }
    void doMore(ui::TableView *) override {}

    virtual void asyncImageViewClicked(ui::Control *) {}
    virtual void onUserClick(ui::Control *) {}
    virtual void onWeiboClick(ui::Control *) {}
    virtual void onRoomClick(ui::Control *) {}
    virtual void onAddPlayListIconClicked(ui::Control *) {}
    // The show-all operations get the fly-out animation of the tapped block header, its picture
    // included.
    virtual void showAllTopWeiboes(const AnimationInfo &) {}
    virtual void showAllTopUsers(const AnimationInfo &) {}
    virtual void showAllLastUploadWeiboes(const AnimationInfo &) {}
    virtual void showAllTopRooms(const AnimationInfo &) {}
    // Answers whether a listener handles the back header at all.
    virtual bool handlesBackButton() const { return false; }
    virtual void onBackButtonClick(ui::Control *) {}
    virtual bool shouldPyxHeadLoading(KGrideTableView *) { return false; }
    virtual bool shouldPyxTailLoading(KGrideTableView *) { return false; }
    virtual void triggerPyxHead(KGrideTableView *) {}
    virtual void triggerPyxTail(KGrideTableView *) {}
};
