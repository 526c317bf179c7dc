#pragma once
// RechargeListCell: one coin record: a recharge order (time, state, amount paid, coins bought) or
// a gift purchase (time, coins spent, the gift and its count); the bottom shadow shows on the last
// row only.

#include "TableViewCell.h"

class AlixPayOrderSonvela;
class PresentHistoryOne;
namespace ui {
class ImageView;
class Label;
}

class RechargeListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 58;
    RechargeListCell();

    int rechargeListType = 1;
    void drawRechargeCell(const AlixPayOrderSonvela &order);
    void drawPresentCell(const PresentHistoryOne &present);
    // The state text of an order status (1 to 5), empty for any other.
    static QString stateText(int status);

    ui::Label *timeLabel() const { return timeLabel_; }
    ui::Label *stateLabel() const { return stateLabel_; }
    ui::Label *amountLabel() const { return amountLabel_; }
    ui::Label *coinLabel() const { return coinLabel_; }
    ui::ImageView *rechargeLineShadow() const { return rechargeLineShadow_; }

private:
    ui::Label *timeLabel_ = nullptr;
    ui::Label *stateLabel_ = nullptr;
    ui::Label *amountLabel_ = nullptr;
    ui::Label *coinLabel_ = nullptr;
    ui::ImageView *rechargeLineShadow_ = nullptr;
};
