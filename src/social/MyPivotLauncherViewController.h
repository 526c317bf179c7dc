#pragma once
// MyPivotLauncherViewController: the screen around the arranging grid. While the grid is being
// edited its bar offers Done; choosing a tile opens the tile's screen (by its registered name)
// zooming in over a darkening overlay, and closeView zooms it out again, clears the overlay and
// tells this screen that it shows again. The grid starts without pages: there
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
    // The tile's screen zooms in from (and out to) this scale over this time, while the overlay
    // fades to (and from) this darkness.
    static constexpr double kZoomSeconds = 0.3;
    static constexpr double kZoomedOutScale = 0.01;
    static constexpr double kOverlayAlpha = 0.7;

    explicit MyPivotLauncherViewController(QObject *parent = nullptr);

    void viewDidLoad() override;
    MyPivotLauncherView *launcherView() const { return launcherView_; }
    ui::ViewController *launcherNavigationController() const { return launcherNavigationController_; }
    ui::View *doneButton() const { return doneButton_; }
    // The dark layer under a tile's screen while it shows.
    ui::View *overlay() const { return overlay_; }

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
