#pragma once
// MyPivotLauncherViewController: the screen around the arranging grid. While the grid is being
// edited its bar offers Done; choosing a tile opens the tile's screen (by its registered name)
// over a dimmed overlay, and closeView takes it away again. The grid starts without pages: there
// is no saved page list.

#include "KBaseViewController.h"
#include "MyPivotLauncherViewDelegate.h"

#include <QPointer>

class MyPivotLauncherView;
namespace ui {
class View;
}

class MyPivotLauncherViewController : public KBaseViewController, public MyPivotLauncherViewDelegate {
    Q_OBJECT
public:
    explicit MyPivotLauncherViewController(QObject *parent = nullptr);

    void viewDidLoad() override;
    MyPivotLauncherView *launcherView() const { return launcherView_; }
    ui::ViewController *launcherNavigationController() const { return launcherNavigationController_; }
    ui::View *doneButton() const { return doneButton_; }

    void launcherViewItemSelected(MyPivotLauncherItem *item) override;
    void launcherViewDidBeginEditing(MyPivotLauncherView *view) override;
    void launcherViewDidEndEditing(MyPivotLauncherView *view) override;
    void closeView();

private:
    QPointer<MyPivotLauncherView> launcherView_;
    QPointer<ui::ViewController> launcherNavigationController_;
    QPointer<ui::View> overlay_;
    QPointer<ui::View> doneButton_;
};
