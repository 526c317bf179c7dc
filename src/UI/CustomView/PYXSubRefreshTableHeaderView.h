#pragma once
// PYXSubRefreshTableHeaderView: the plain refresh header under a light panel whose own status
// text, arrow and spinner show the states; the last-update text lies under the panel (still
// filled and saved) and is not seen.

#include "PYXRefreshTableHeaderView.h"

class PYXSubRefreshTableHeaderView : public PYXRefreshTableHeaderView {
    Q_OBJECT
public:
    explicit PYXSubRefreshTableHeaderView(const QRectF &frame = QRectF());
    void reinitWithFrame(const QRectF &frame) override;
    ui::View *panel() const { return panel_; }

protected:
    ui::Label *shownStatusLabel() const override { return subStatus_ ? subStatus_ : statusLabel_; }
    ui::ImageView *shownArrow() const override { return subArrow_ ? subArrow_ : arrow_; }
    ui::ActivityIndicatorView *shownSpinner() const override { return subSpinner_ ? subSpinner_ : spinner_; }

private:
    void buildLayer();
    ui::View *panel_ = nullptr;
    ui::Label *subStatus_ = nullptr;
    ui::ImageView *subArrow_ = nullptr;
    ui::ActivityIndicatorView *subSpinner_ = nullptr;
};
