/*
 * Supplies the coin screens with shared colours, badge, count text, loading footer and progress
 * box. It holds no state: the progress box lives in a pointer that the calling screen passes in.
 */
#include "CoinLook.h"

#include "ActivityIndicatorView.h"
#include "ImageView.h"
#include "Layer.h"
#include "ProgressBox.h"
#include "StringCustom.h"
#include "TableView.h"
#include "UIParentView.h"
#include "ViewController.h"

#include <algorithm>

QColor CoinLook::coinColour() { return QColor(230, 140, 20); }
QColor CoinLook::priceColour() { return QColor(233, 84, 107); }

ui::ImageView *CoinLook::coinIcon(const QRectF &frame) {
    auto *icon = new ui::ImageView(frame);
    icon->setBackgroundColor(QColor(248, 190, 40));
    // Half the width as radius makes a circle only when the frame is square.
    icon->layer()->setCornerRadius(frame.width() / 2);
    icon->layer()->setBorderColor(QColor(214, 140, 20));
    icon->layer()->setBorderWidth(2);
    return icon;
}

QString CoinLook::coins(const QString &count) {
    const QString t = count.trimmed();
    bool good = false;
    const qint64 v = t.toLongLong(&good);
    // The length test counts characters after trimming: "1000" is grouped as "1,000", but a
    // 12-digit number comes back ungrouped.
    if (!good || v < 0 || t.size() > 11)
        return t.left(12);
    return custom::moneyFormat(v);
}

ui::View *CoinLook::contentView(ui::ViewController *screen) {
    if (auto *parent = qobject_cast<UIParentView *>(screen->view()); parent && parent->vcView)
        return parent->vcView;
    return screen->view();
}

void CoinLook::showLoadingFooter(ui::TableView *table) {
    // At least 20 points, so the spinner has room when the section footer height is 0; its centre
    // is then (160, 10).
    const double h = std::max(20.0, table->sectionFooterHeight());
    auto *footer = new ui::View(QRectF(0, 0, 320, h));
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setCenter(QPointF(160, h / 2));
    spinner->startAnimating();
    footer->addSubview(spinner);
    table->setTableFooterView(footer);
}

void CoinLook::showProgress(QPointer<ProgressBox> &box, ui::View *in, const QString &text) {
    // The old box goes first, because `box` is about to be overwritten and is the handle used to
    // delete it.
    removeProgress(box);
    box = new ProgressBox(in);
    in->addSubview(box);
    box->setLabelText(text);
    box->show(false);
}

void CoinLook::removeProgress(QPointer<ProgressBox> &box) {
    if (box)
        box->removeFromSuperview();
    // Deleting null does nothing, and the QPointer clears itself once the box dies, so a repeated
    // call is harmless.
    delete box.data();
}
