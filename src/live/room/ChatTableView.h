#pragma once
// One of the room's three chat lists (0 public, 1 private, 2 gifts): its lines oldest first, at
// most 150, and the lines held back while the user reads older ones. Each list holds back its
// own lines, so a line never shows up in another list after a tab change. Row heights come from
// the text alone (Helvetica 15, 267 pt wide, 220 pt for gift lines): 42 pt, or the text plus 22.

#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class ChatTableViewDelegate;
class SVSocketMessage;
namespace ui {
class Font;
}

class ChatTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 150;
    static constexpr double kChatTextWidth = 267;
    static constexpr double kGiftTextWidth = 220;
    static constexpr const char *kSystemUid = "-67453";

    using Line = std::shared_ptr<SVSocketMessage>;

    ChatTableView(const QRectF &frame, int chatTableType);

    int chatTableType() const { return type_; }
    const std::vector<Line> &chatArray() const { return lines_; }
    const std::vector<Line> &parkedLines() const { return parked_; }
    // Not owned; a delegate that goes away is forgotten.
    void setChatTableDelegate(QObject *d) { delegate_ = d; }
    ChatTableViewDelegate *chatTableDelegate() const;

    // Appends after the line limit (the oldest go so that 149 remain); no redraw.
    void appendLine(const Line &line);
    // Holds a line back while the user reads older ones (at most the list's worth is kept).
    void park(const Line &line);
    // The held-back lines go into the list, in arrival order; answers whether there were any.
    bool flushParked();
    // True when the last drawn row is visible, or when no row is drawn or none is visible.
    bool isLastCell() const;
    void scrollToBottom(bool animated);

    static const ui::Font &lineFont();
    static double rowHeight(const SVSocketMessage &line);
    // The row for a measured text height h (rounded up, plus 1): h + 22 from 20 on, else 42.
    static double rowHeightFor(double h) { return h >= 20 ? h + 22 : 42; }
    // Every line but the server's own pushes offers copy; copying puts its text on the clipboard.
    bool shouldShowMenuForRow(int row) const;
    void copyLine(int row);

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(lines_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    // A long press offers the copy menu of shouldShowMenuForRow; copy is its only action.
    bool shouldShowMenuForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    bool canPerformAction(ui::TableView *, const QString &action, const ui::IndexPath &path) override;
    void performAction(ui::TableView *, const QString &action, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *) override;
    void scrollViewDidEndDragging(ui::ScrollView *, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *) override;

private:
    const Line *lineAt(int row) const;
    void applyLimit(std::vector<Line> &lines) const;

    int type_ = 0;
    std::vector<Line> lines_;
    std::vector<Line> parked_;
    QPointer<QObject> delegate_;
};
