#pragma once
// PlazaScrollView: a sideways paging view that lays picture items out as small captioned tiles,
// a given number of columns and rows a page, reusing the tiles it has when the list is replaced.
// The picture of item i has the tag 1000 + i, its caption 2000 + i. A tap is reported to the
// delegate with the tapped picture view (its customTag is the item's index).

#include "RadioItem.h"
#include "ScrollView.h"

#include <QPointer>

#include <vector>

class KGridTableViewDelegate;
namespace ui {
class Control;
}

class PlazaScrollView : public ui::ScrollView {
    Q_OBJECT
public:
    static constexpr int kPictureTag = 1000, kCaptionTag = 2000;

    explicit PlazaScrollView(const QRectF &frame = QRectF());

    KGridTableViewDelegate *aysClickedDelegate() const { return delegate_; }
    void setAysClickedDelegate(KGridTableViewDelegate *d) { delegate_ = d; }

    void createScrollView(const std::vector<RadioItem> &items, int horizontalCount, int verticalCount);
    static int count(int count, int nHorizontalCount, int nVerticalCount);
    void upContentSize(int pages);
    void onImageClick(ui::Control *view);
    // The item a picture stands for (null past the end of the list).
    const RadioItem *itemForView(const ui::Control *view) const;

private:
    void initializeView();
    KGridTableViewDelegate *delegate_ = nullptr;   // not owned; the host outlives the view
    std::vector<RadioItem> m_arrMutPrevious;
};
