#pragma once
// The edit menu of a table's rows: a long press on a row whose delegate offers a menu for it
// (TableViewDelegate::shouldShowMenuForRowAtIndexPath) shows a small dark bubble over the row with
// the actions the delegate can perform ("copy", titled 拷贝, is the only one the layer knows); a
// tap on an action hands it to the delegate, any other touch of the table closes the bubble.
// Tables whose delegate offers no menu are not affected: the press never begins.

#include "GestureRecognizer.h"
#include "IndexPath.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

class Button;
class LongPressGestureRecognizer;
class TableView;
class View;

class TableRowMenu : public QObject, public GestureRecognizerDelegate {
    Q_OBJECT
public:
    static inline const QString kCopy = QStringLiteral("copy");

    explicit TableRowMenu(TableView *table);

    // Shows the menu of `row` with its top centre near `point` (table coordinates); false when the
    // delegate offers none for the row.
    bool showForRow(const IndexPath &row, const QPointF &point);
    void hide();
    bool isShown() const { return bubble_ != nullptr; }
    IndexPath row() const { return row_; }
    // The action buttons of the shown menu (tests tap them).
    Button *buttonForAction(const QString &action) const;
    LongPressGestureRecognizer *pressRecognizer() const { return press_; }

    bool gestureRecognizerShouldBegin(GestureRecognizer *g) override;
    bool shouldReceiveTouch(GestureRecognizer *g, const Touch &touch) override;

private:
    QPointer<TableView> table_;
    LongPressGestureRecognizer *press_ = nullptr;   // owned by the table
    QPointer<View> bubble_;
    IndexPath row_;
};

}  // namespace ui
