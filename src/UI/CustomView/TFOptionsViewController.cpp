/*
 * Shows the options of one choice row and writes the tapped one back into it. The options are
 * copied at construction, so later changes to the row's list do not appear here, and a null row
 * gives an empty list. After a choice the table is reloaded so that the checkmark moves, and then
 * the callback runs.
 */
#include "TFOptionsViewController.h"

#include "Label.h"
#include "TFRadioItem.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "View.h"

TFOptionsViewController::TFOptionsViewController(TFRadioItem *item, std::function<void()> onChoose, QObject *parent)
    : ui::ViewController(parent), item_(item), options_(item ? item->options : QStringList()), onChoose_(std::move(onChoose)) {}

void TFOptionsViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (item_)
        setTitle(item_->title);
    table_ = new ui::TableView(view()->bounds(), ui::TableView::Grouped);
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
}

int TFOptionsViewController::numberOfRowsInSection(ui::TableView *, int section) {
    return section == 0 ? int(options_.size()) : 0;
}

ui::TableViewCell *TFOptionsViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    auto *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("TFOption"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, QStringLiteral("TFOption"));
    const QString option = options_.value(indexPath.row);
    cell->textLabel()->setText(option);
    // The check is found by comparing text, so a value that is not among the options leaves every
    // row unchecked.
    cell->setAccessoryType(item_ && item_->value() == option ? ui::TableViewCell::AccessoryCheckmark
                                                             : ui::TableViewCell::AccessoryNone);
    return cell;
}

void TFOptionsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row may have been deleted while the list was open; the tap then changes nothing and the
    // callback does not run.
    if (indexPath.row < 0 || indexPath.row >= options_.size() || !item_)
        return;
    item_->setValue(options_[indexPath.row]);
    tableView->reloadData();
    if (onChoose_) {
        // The callback may destroy this controller and onChoose_ with it; the local copy keeps the
        // callable alive until it returns.
        const auto chosen = onChoose_;
        chosen();
    }
}
