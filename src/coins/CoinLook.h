#pragma once
// The drawn look the coin screens share: the coin badge, the coin and price colours, and coin
// counts as text.

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>

namespace ui {
class ImageView;
class TableView;
class View;
class ViewController;
}

class ProgressBox;

class CoinLook {
public:
    CoinLook() = delete;
    static QColor coinColour();
    static QColor priceColour();
    // A round gold badge (no picture file: drawn with the layer).
    static ui::ImageView *coinIcon(const QRectF &frame);
    // A count of coins grouped by thousands ("1,000"); text that is no whole number up to 11
    // digits (empty, negative, garbage, too long) is shown as it came, cut to 12 characters.
    static QString coins(const QString &count);
    // Where a screen's content goes: under the app's navigation the screen's view sits in a
    // container below the drawn bar.
    static ui::View *contentView(ui::ViewController *screen);
    // Puts the "loading more" footer under a list: 320 points wide, the section footer's height,
    // a grey spinner in its middle.
    static void showLoadingFooter(ui::TableView *table);
    // The coin screens' one progress box: shown in `in` with `text` (replacing the one before),
    // removed and deleted.
    static void showProgress(QPointer<ProgressBox> &box, ui::View *in, const QString &text);
    static void removeProgress(QPointer<ProgressBox> &box);
};
