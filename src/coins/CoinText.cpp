/*
 * Looks up coin texts in a constant table built on the first call.
 */
#include "CoinText.h"

#include <QHash>

QString CoinText::localized(const QString &key) {
    // Keys match by exact spelling, so a key changed only here would make its callers display the
    // raw key.
    static const QHash<QString, QString> texts{
        {QStringLiteral("Purchase Loacl Locked"), QStringLiteral("此设备已关闭应用内购买，无法充值")},
        {QStringLiteral("Purchasing"), QStringLiteral("交易正在处理中，悦币到账后余额会更新")},
        {QStringLiteral("Purchase Success"), QStringLiteral("充值成功，悦币已到账")},
        {QStringLiteral("Purchase Failed"), QStringLiteral("充值未通过验证，没有扣除悦币")},
        {QStringLiteral("AlixPay Purchase Failed"), QStringLiteral("支付宝支付失败")},
        {QStringLiteral("kPurchasing"), QStringLiteral("支付处理中，请稍后查看订单状态")},
    };
    return texts.value(key, key);
}
