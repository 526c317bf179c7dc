/*
 * Attaches a progress box and a title board to a screen without storing either: each is found
 * again by a tag computed from the screen's address. Showing looks for the tagged view first and
 * creates one only when none is found. The box is a subview of the screen's view, while the board
 * sits in the navigation title, so its search covers both places.
 */
#include "ViewControllerCustom.h"

#include "NavigationBarFake.h"
#include "NavigationItem.h"
#include "ProgressBox.h"
#include "RadioRequestObj.h"
#include "ScreenCommon.h"
#include "Scheduler.h"
#include "TitleBoard.h"
#include "View.h"
#include "ViewController.h"

#include <QPointer>

#include <algorithm>

namespace vccustom {

namespace {

// The title view of the screen's bar (its drawn bar or its navigation item).
ui::View *navBarTitleView(ui::ViewController *screen) {
    // The bar may be one of two unrelated types, so each cast is tried in turn; no bar, or another
    // type, gives null.
    QObject *bar = common::navBarItem(screen);
    if (auto *fake = qobject_cast<NavigationBarFake *>(bar))
        return fake->titleView();
    if (auto *item = qobject_cast<ui::NavigationItem *>(bar))
        return item->titleView();
    return nullptr;
}

}  // namespace

// The different offsets keep the box and the board of one screen from answering to the same tag.
int progressBoxTag(const ui::ViewController *screen) { return int(quintptr(screen)) + 1; }
int titleBoardTag(const ui::ViewController *screen) { return int(quintptr(screen)) + 2; }

ui::View *simpleHUD(ui::ViewController *screen) { return screen->view()->viewWithTag(progressBoxTag(screen)); }

void showSimpleHUD(ui::ViewController *screen) { showSimpleHUDWithPerform(screen, 10); }

void showSimpleHUDWithPerform(ui::ViewController *screen, int seconds, const QString &text) {
    ui::View *view = screen->view();
    // While a box is up, a new text is ignored, but the timed removal below is still scheduled.
    if (!simpleHUD(screen)) {
        auto *box = new ProgressBox(view);
        box->setTag(progressBoxTag(screen));
        if (!text.isEmpty())
            box->setLabelText(text);
        view->addSubview(box);
        box->setDimBackground(true);
        box->show(true);
    }
    // With zero or negative seconds the box stays until removeSimpleHUD is called.
    if (seconds > 0) {
        QPointer<ui::ViewController> s(screen);
        fnd::afterDelay(screen, seconds, [s]() {
            if (s)
                removeSimpleHUD(s);
        });
    }
}

void removeSimpleHUD(ui::ViewController *screen) {
    // The lookup makes removal harmless when the box has already gone, as when a timer fires after
    // a removal by hand.
    if (ui::View *box = simpleHUD(screen))
        box->removeFromSuperviewAndDelete();
}

TitleBoard *setTitleBoard(ui::ViewController *screen, const RadioRequestObj *list, QObject *delegate) {
    if (!screen || !list || list->itemCount == 0 || list->items.empty())
        return nullptr;
    QList<TitleBoardItem> items;
    for (const RadioItem &item : list->items)
        items << TitleBoardItem{item.title};
    // A selection past the items would leave the title without an item: keep it in range.
    const int selected = std::clamp(list->selected, 0, int(items.size()) - 1);
    const int tag = titleBoardTag(screen);
    auto *board = qobject_cast<TitleBoard *>(screen->view()->viewWithTag(tag));
    if (!board) {
        // The board lives in the navigation title; find it there before making another.
        auto *title = qobject_cast<TitleBoard *>(navBarTitleView(screen));
        if (title && title->tag() == tag)
            board = title;
    }
    // The delegate is set only on a new board; one that is found keeps its own and just receives
    // the new items and selection below.
    if (!board) {
        board = new TitleBoard(QRectF(46, 0, 145, 44));
        board->setDelegate(delegate);
        board->setTag(tag);
        common::setNavBarTitle(screen, board);
    }
    board->updateView(items, selected);
    return board;
}

}  // namespace vccustom
