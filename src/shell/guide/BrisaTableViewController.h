#pragma once
// BrisaTableViewController: the first-run guide, one 320-point page per picture name. The last
// page carries a 40 x 40 close button in its top right corner; a tap on the last page, the
// button, or a pull of more than 20 points past the last page asks the delegate to close.

#include "BrisaTableViewDelegate.h"
#include "View.h"
#include "ViewController.h"

#include <QStringList>

class BrisaTableView;
class BrisaTableViewControllerDelegate;
namespace ui {
class Button;
}

class BrisaTableViewController : public ui::ViewController, public BrisaTableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kPageWidth = 320;
    explicit BrisaTableViewController(QObject *parent = nullptr);

    QStringList arrImages() const { return images_; }
    void setArrImages(const QStringList &images) { images_ = images; }
    BrisaTableViewControllerDelegate *delegate() const { return delegate_; }
    void setDelegate(BrisaTableViewControllerDelegate *d) { delegate_ = d; }
    BrisaTableView *horizontalView() const { return strip_; }
    // A vertical variant, one screen-high row per picture; the guide itself never builds it.
    BrisaTableView *verticalView() const { return vertical_; }
    void setupHorizontalView();
    void setupVerticalView();
    ui::Button *closeButton() const { return close_; }
    int closeRequests() const { return closeRequests_; }

    void viewDidLoad() override;
    void closeButtonClick(ui::View *sender) override;
    bool respondsToCloseButtonClick() const override { return true; }
    ui::View *viewForRect(BrisaTableView *strip, const QRectF &rect) override;
    void setDataForView(BrisaTableView *strip, ui::View *view, const ui::IndexPath &indexPath) override;
    void scrolledToOffset(BrisaTableView *strip, const QPointF &offset) override;

private:
    QStringList images_;
    int pages_ = 0;
    BrisaTableView *strip_ = nullptr;
    BrisaTableView *vertical_ = nullptr;
    ui::Button *close_ = nullptr;
    BrisaTableViewControllerDelegate *delegate_ = nullptr;
    int closeRequests_ = 0;
};
