#pragma once
// KUISegmentControlView: the app's segmented control, a row of equal-width buttons built from
// KUISegment items, each with its own background images, title colours and an optional badge in
// its top right corner. A tap on a button or on its badge selects that segment and tells the
// delegate (weak).

#include "KUISegment.h"
#include "UIBadgeView.h"
#include "View.h"

#include <QList>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
}
class KUISegmentControlView;

class KUISegmentControlViewDelegate {
public:
    virtual ~KUISegmentControlViewDelegate() = default;
    virtual void onSegmentClick(KUISegmentControlView *) {}
};

class KUISegmentControlView : public ui::View, public UIBadgeViewDelegate {
    Q_OBJECT
public:
    explicit KUISegmentControlView(const QRectF &frame = QRectF());   // gap 10
    ~KUISegmentControlView() override;

    QList<KUISegment> items() const { return items_; }
    void setItems(const QList<KUISegment> &items) { items_ = items; }
    double gap() const { return gap_; }
    void setGap(double g) { gap_ = g; }
    QString name() const { return name_; }
    void setName(const QString &n) { name_ = n; }
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }

    // Builds the buttons from the items; callers set items (and gap) first and call it once.
    void setup();
    int numberOfSegments() const { return int(items_.size()); }
    int selectedSegmentIndex() const { return selected_; }
    // In range: exactly like a tap on that button (the delegate is told); else nothing.
    void setSelectedSegmentIndex(int index);
    void setEnabled(bool enabled, int forSegmentAtIndex);
    void setBadge(int index, const QString &text);
    void setButtonBadge(ui::Button *button, const QString &text);
    void cleanBadge(int index);
    void showBadge();
    void hidenBadge();
    void setBackgroundImage(const ui::Image &image);
    void setBGImage(ui::Button *button, const ui::Image &image, const QString &title,
                    const std::optional<ui::Font> &font, const QColor &color);
    void onClick(ui::Button *button);
    const QList<ui::Button *> &buttons() const { return buttons_; }

    // UIBadgeViewDelegate: a badge tap selects its segment.
    bool onClick(ui::View *view) override;

private:
    QList<KUISegment> items_;
    QList<ui::Button *> buttons_;
    double gap_ = 0;
    int selected_ = 0;
    ui::ImageView *background_ = nullptr;
    QString name_;
    QPointer<QObject> delegate_;
};
