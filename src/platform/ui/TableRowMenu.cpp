/*
 * Asks the table's delegate which actions a row offers and puts up a bubble of buttons for them. A
 * touch passes shouldReceiveTouch and a press gestureRecognizerShouldBegin before the Began state
 * leads to showForRow. hide() runs before a new bubble is built and before an action is performed,
 * so one bubble at most is up, and row_ is set and cleared along with it. The table is held weakly
 * and checked before use.
 */
#include "TableRowMenu.h"

#include "Button.h"
#include "Font.h"
#include "LongPressGestureRecognizer.h"
#include "TableView.h"
#include "TableViewDelegate.h"

namespace ui {

namespace {
constexpr double kMenuItemWidth = 60;
constexpr double kMenuHeight = 36;
constexpr double kMenuGap = 4;
}  // namespace

TableRowMenu::TableRowMenu(TableView *table) : QObject(table), table_(table) {
    press_ = new LongPressGestureRecognizer(this, [this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::Began && table_) {
            const QPointF at = g->locationInView(table_);
            showForRow(table_->indexPathForRowAtPoint(at), at);
        }
    });
    press_->setDelegate(this);
    table->addGestureRecognizer(press_);
}

bool TableRowMenu::gestureRecognizerShouldBegin(GestureRecognizer *g) {
    if (!table_ || !table_->tableDelegate())
        return false;
    const IndexPath row = table_->indexPathForRowAtPoint(g->locationInView(table_));
    // showForRow asks the delegate the same question again, because it can also be called without
    // a press.
    return row.isValid() && table_->tableDelegate()->shouldShowMenuForRowAtIndexPath(table_, row);
}

bool TableRowMenu::shouldReceiveTouch(GestureRecognizer *, const Touch &touch) {
    // A touch of the menu goes to its buttons; any other touch of the table closes it.
    if (bubble_ && table_ && bubble_->frame().contains(touch.locationInView(table_)))
        return false;
    hide();
    return true;
}

bool TableRowMenu::showForRow(const IndexPath &row, const QPointF &point) {
    hide();
    TableViewDelegate *d = table_ ? table_->tableDelegate() : nullptr;
    if (!d || !row.isValid() || !d->shouldShowMenuForRowAtIndexPath(table_, row))
        return false;
    QStringList actions;
    for (const QString &a : {kCopy})
        if (d->canPerformAction(table_, a, row))
            actions << a;
    if (actions.isEmpty())
        return false;
    const double width = kMenuItemWidth * double(actions.size());
    // Over the row when there is room above it in view, else under it; never off the sides.
    const QRectF rowRect = table_->rectForRowAtIndexPath(row);
    const QRectF visible = table_->bounds();
    // With a row from 20 to 64 and the view's top at 0, the place above would be 20 - 36 - 4 =
    // -20, so the bubble goes under the row at 68.
    double y = rowRect.top() - kMenuHeight - kMenuGap;
    if (y < visible.top())
        y = std::min(rowRect.bottom() + kMenuGap, visible.bottom() - kMenuHeight);
    // The inner max keeps the upper limit from falling below the lower one when the bubble is
    // wider than the table, as std::clamp requires.
    const double x = std::clamp(point.x() - width / 2, visible.left() + kMenuGap, std::max(visible.left() + kMenuGap, visible.right() - width - kMenuGap));
    auto *bubble = new View(QRectF(x, y, width, kMenuHeight));
    bubble->setBackgroundColor(QColor(30, 30, 30, 225));
    bubble->layer()->setCornerRadius(6);
    for (int i = 0; i < actions.size(); ++i) {
        auto *b = new Button(QRectF(kMenuItemWidth * i, 0, kMenuItemWidth, kMenuHeight));
        b->setTitle(actions[i] == kCopy ? QStringLiteral("拷贝") : actions[i]);
        b->setTitleColor(Qt::white);
        b->setTitleColor(QColor(170, 170, 170), ControlStateHighlighted);
        b->setFont(Font::systemFontOfSize(14));
        // buttonForAction finds the button by this name, so it holds the action and not the shown
        // title.
        b->setObjectName(actions[i]);
        QPointer<TableRowMenu> self(this);
        const QString action = actions[i];
        b->addTarget(this, [self, action](Control *) {
            if (!self)
                return;
            // hide() resets row_, so the row is copied out before the bubble closes.
            const IndexPath chosen = self->row_;
            QPointer<TableView> table = self->table_;
            self->hide();
            if (table && table->tableDelegate())
                table->tableDelegate()->performAction(table, action, chosen);
        }, ControlEventTouchUpInside);
        bubble->addSubview(b);
    }
    table_->addSubview(bubble);
    bubble_ = bubble;
    row_ = row;
    return true;
}

void TableRowMenu::hide() {
    row_ = IndexPath();
    if (View *b = bubble_.data()) {
        // Cleared before the view is removed, so isShown() already answers false during the
        // removal.
        bubble_ = nullptr;
        b->removeFromSuperviewAndDelete();
    }
}

Button *TableRowMenu::buttonForAction(const QString &action) const {
    if (!bubble_)
        return nullptr;
    for (View *v : bubble_->subviews())
        if (v->objectName() == action)
            return qobject_cast<Button *>(v);
    return nullptr;
}

}  // namespace ui
