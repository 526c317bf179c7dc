/*
 * Makes cells and measures rows through one static table that maps item type and row size to a
 * maker and a height rule. cellForData() and heightForData() share the lookup in kindFor(), so a
 * row's height and its cell class agree, down to the plain fallback. The remaining methods serve
 * the cell subclasses: sending events, fitting names and loading pictures.
 */
#include "FlexCell.h"

#include "FlexCellEmpty.h"
#include "FlexCellRoom1.h"
#include "FlexCellRoom2.h"
#include "FlexCellSquareV3.h"
#include "FlexCellUser1.h"
#include "FlexCellWeibo1.h"
#include "FlexCellWeibo2.h"
#include "FlexCellWeiboRich.h"
#include "KUIEventDelegate.h"
#include "Label.h"
#include "PostRowText.h"
#include "UIAsyncImageView.h"

#include <QHash>

#include <cmath>

namespace {

// What a layout stands in for: the maker of a cell for a row of that type and size, and its
// height rule (a class operation, no views).
struct Kind {
    std::function<FlexCell *(const QString &reuseIdentifier)> make;
    std::function<double(const FlexRow &)> height;
};

// Each Cell must declare its own static heightForData(): an inherited one would be FlexCell's,
// which looks up the same entry and calls itself without end.
template <class Cell>
Kind kind() {
    return {[](const QString &id) -> FlexCell * { return new Cell(id); }, [](const FlexRow &row) { return Cell::heightForData(row); }};
}

// Keyed "<type><count>"; the table is fixed, so a lookup is the whole cost of a height.
const QHash<QString, Kind> &registry() {
    // The count follows the type with no separator, so one "SquareV3" item has the key
    // "SquareV31".
    static const QHash<QString, Kind> table = {
        {QStringLiteral("Room1"), kind<FlexCellRoom1>()},         {QStringLiteral("Room2"), kind<FlexCellRoom2>()},
        {QStringLiteral("Weibo1"), kind<FlexCellWeibo1>()},       {QStringLiteral("Weibo2"), kind<FlexCellWeibo2>()},
        {QStringLiteral("User1"), kind<FlexCellUser1>()},         {QStringLiteral("SquareV31"), kind<FlexCellSquareV3>()},
        {QStringLiteral("WeiboRich1"), kind<FlexCellWeiboRich>()}, {QStringLiteral("Empty1"), kind<FlexCellEmpty>()},
    };
    return table;
}

// Goes by the first item's type alone. Null means no entry fits; otherwise the pointer stays
// valid, as the table is never changed.
const Kind *kindFor(const FlexRow &row) {
    if (row.isEmpty() || !row.first() || row.first()->type.isEmpty())
        return nullptr;
    const auto &table = registry();
    const auto it = table.constFind(row.first()->type + QString::number(row.size()));
    return it == table.constEnd() ? nullptr : &it.value();
}

}  // namespace

FlexCell::FlexCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyleNone);
}

FlexCell::~FlexCell() = default;

QString FlexCell::cellIDForData(const FlexRow &row) {
    const QString type = !row.isEmpty() && row.first() ? row.first()->type : QString();
    // Two "Room" items give "Room-2"; an empty row gives "-0".
    return QStringLiteral("%1-%2").arg(type).arg(row.size());
}

FlexCell *FlexCell::cellForData(const FlexRow &row, const QString &reuseIdentifier) {
    const Kind *k = kindFor(row);
    FlexCell *cell = k ? k->make(reuseIdentifier) : new FlexCell(reuseIdentifier);
    // Called after construction, so the subclass's override runs.
    cell->setData(row);
    return cell;
}

double FlexCell::heightForData(const FlexRow &row) {
    const Kind *k = kindFor(row);
    return k ? k->height(row) : kDefaultHeight;
}

void FlexCell::setData(const FlexRow &row) { data_ = row; }

void FlexCell::selectedBy(ui::TableView *, int) {}

void FlexCell::send(FlexEvent event) {
    if (KUIEventDelegate *d = delegate())
        d->onEvent(event);
}

void FlexCell::fitName(ui::Label *label, const QString &text, double cap, std::initializer_list<ui::View *> followers) {
    const double width = std::min(cap, double(postrow::textWidth(text, label->font())));
    // Taken before the frame changes. A label 80 wide with text of 120 and a cap of 100 becomes
    // 100, and the followers move right by 20.
    const double delta = width - label->width();
    label->setFrame(QRectF(label->x(), label->y(), width, label->height()));
    for (ui::View *v : followers)
        postrow::moveX(v, v->x() + delta);
}

void FlexCell::loadPicture(UIAsyncImageView *view, const QString &url, const ui::Image &fallback) {
    // Set first, so a reused view drops its old picture even when the url is empty.
    view->setImage(fallback);
    view->setUrl(url);
    if (url.isEmpty())
        return;
    QPointer<UIAsyncImageView> target(view);
    view->LoadImage(url, fallback, {}, [target, url, fallback](const ImageError &) {
        // A late failure must not replace the picture of a view that has since been given another
        // url, nor touch a deleted view.
        if (target && target->url() == url)
            target->setImage(fallback);
    });
}
