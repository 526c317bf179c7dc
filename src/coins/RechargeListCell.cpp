/*
 * Draws two kinds of history row, a recharge order or a bought present, with the same four labels.
 * The constructor fixes the layout, and either drawRechargeCell or drawPresentCell fills it on
 * each use. Both write all four texts, so a reused cell can change from one kind to the other.
 */
#include "RechargeListCell.h"

#include "AlixPayOrderSonvela.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PresentHistoryOne.h"
#include "StringDate.h"

RechargeListCell::RechargeListCell() : ui::TableViewCell(StyleDefault, QStringLiteral("RechargeListCell")) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    ui::View *c = contentView();
    c->setBackgroundColor(Qt::white);
    timeLabel_ = new ui::Label(QRectF(12, 6, 180, 20));
    timeLabel_->setFont(ui::Font::systemFontOfSize(12));
    timeLabel_->setTextColor(QColor(140, 140, 140));
    c->addSubview(timeLabel_);
    stateLabel_ = new ui::Label(QRectF(200, 6, 108, 20));
    stateLabel_->setFont(ui::Font::systemFontOfSize(13));
    stateLabel_->setTextAlignment(ui::TextAlignment::Right);
    stateLabel_->setTextColor(QColor(20, 20, 20));
    c->addSubview(stateLabel_);
    amountLabel_ = new ui::Label(QRectF(12, 30, 140, 20));
    amountLabel_->setFont(ui::Font::systemFontOfSize(14));
    c->addSubview(amountLabel_);
    coinLabel_ = new ui::Label(QRectF(152, 30, 156, 20));
    coinLabel_->setFont(ui::Font::systemFontOfSize(14));
    c->addSubview(coinLabel_);
    // Starting 3 above the row height sets the 3 high shadow exactly on the bottom edge.
    rechargeLineShadow_ = new ui::ImageView(QRectF(0, kRowHeight - 3, 320, 3));
    rechargeLineShadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    c->addSubview(rechargeLineShadow_);
}

QString RechargeListCell::stateText(int status) {
    static const char *texts[] = {"未支付", "支付成功", "充值进行中", "充值失败", "充值取消"};
    // States count from 1 and the array from 0, so 2 picks entry 1, "支付成功". The range test keeps 0
    // or 6 from reading outside the array and returns an empty text for them.
    return status >= 1 && status <= 5 ? QString::fromUtf8(texts[status - 1]) : QString();
}

void RechargeListCell::drawRechargeCell(const AlixPayOrderSonvela &order) {
    // The fixed format writes the seconds out in full, such as 1700000000.000000; the default
    // format would shorten that to 1.7e+09 and lose the time.
    timeLabel_->setText(date::dateStringSinceNow(QString::number(order.time, 'f', 6)));
    const QString state = stateText(order.status);
    if (!state.isEmpty())
        stateLabel_->setTextColor(order.status <= 2 ? QColor(20, 20, 20) : QColor(142, 142, 142));
    stateLabel_->setText(state);
    amountLabel_->setText(QStringLiteral("支付金额：%1元").arg(order.total_fee));
    coinLabel_->setText(QStringLiteral("购买悦币：%1枚").arg(order.amount));
}

void RechargeListCell::drawPresentCell(const PresentHistoryOne &present) {
    timeLabel_->setText(date::dateStringSinceNow(present.recvtime));
    amountLabel_->setText(QStringLiteral("消费悦币：%1枚").arg(present.amount));
    // Passing both values in one call fills the two places in a single pass, so a gift name that
    // itself contains "%2" stays as it is. Rose and 3 give "购买礼物：Rose(3)".
    coinLabel_->setText(QStringLiteral("购买礼物：%1(%2)").arg(present.giftname, present.giftcount));
    // A present has no state, so the one left by a recharge row in a reused cell must be cleared.
    stateLabel_->setText(QString());
}
