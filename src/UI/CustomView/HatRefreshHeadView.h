#pragma once
// HatRefreshHeadView: a strip of equal-width tab buttons above a list, with separators between
// them and an underline that slides under the chosen one. The delegate (weak) hears which tab was
// chosen.

#include "View.h"

#include <QList>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
}
class HatRefreshHeadView;

class HatRefreshHeadDelegate {
public:
    virtual ~HatRefreshHeadDelegate() = default;
    virtual void HatRefreshHeadButtonClicked(HatRefreshHeadView *, int /*index*/) {}
    virtual void HatRefreshHeadLeftButtonClicked(HatRefreshHeadView *, ui::Button *) {}
    virtual void HatRefreshHeadRightButtonClicked(HatRefreshHeadView *, ui::Button *) {}
};

class HatRefreshHeadView : public ui::View {
    Q_OBJECT
public:
    explicit HatRefreshHeadView(const QRectF &frame = QRectF());

    QList<ui::Button *> items() const { return items_; }
    void setItems(const QList<ui::Button *> &items) { items_ = items; }
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    int selectIndex() const { return selectIndex_; }
    void setSelectIndex(int i) { selectIndex_ = i; }   // does not move the underline
    // Marks tab `i` as a tap would (the underline slides under it), without asking the delegate:
    // for a list that changed page by other means, a swipe.
    void showSelectIndex(int i);
    ui::ImageView *downImgView() const { return downImgView_; }
    void setDownImgView(ui::ImageView *v) { downImgView_ = v; }
    double gap() const { return gap_; }
    double borderGap() const { return borderGap_; }

    // Lays the strip out once the items are set.
    void setUp();
    void buttonClicked(ui::Button *button);

private:
    void initData();
    void moveUnderlineTo(const ui::Button *button);
    QList<ui::Button *> items_;
    QPointer<QObject> delegate_;
    int selectIndex_ = 0;
    double gap_ = 1.0;
    double borderGap_ = 0;
    ui::ImageView *downImgView_ = nullptr;
};
