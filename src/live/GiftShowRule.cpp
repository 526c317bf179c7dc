#include "GiftShowRule.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

GiftShowRule::GiftShowRule(QObject *parent) : RequestObj(parent) { installRow(); }

void GiftShowRule::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("GiftShowRule"),
        [](ParseArgs &args) {
            ModelSupport::setIfSet(args.request->getParameter, QStringLiteral("rid"),
                                   static_cast<GiftShowRule *>(args.model)->rid);
        },
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.live.roomparam"))
                static_cast<GiftShowRule *>(args.model)->fillFromResult(args.dict.dictionaryForKey(QStringLiteral("result")));
        });
    Q_UNUSED(installed);
}

void GiftShowRule::fillFromResult(const fnd::Value &r) {
    const fnd::Value gift = r.dictionaryForKey(QStringLiteral("gift"));
    if (gift.count() > 0) {
        showTime = float(gift.floatForKey("time"));
        ruleType = int(gift.integerForKey("mode"));
        moneyLimit = int(gift.integerForKey("minmoney"));
    }
    const QString freq = r.QVMStringForKey("freegift_freq");
    if (!freq.isEmpty())
        freeGiftLimit = int(r.integerForKey("freegift_freq"));
}

void GiftShowRule::fillFromMessage(const fnd::Value &r) {
    giftShowRestrictChange = r.contains(QStringLiteral("gift"));
    giftFreeRestrictChange = r.contains(QStringLiteral("freegift_freq"));
    const fnd::Value gift = r.dictionaryForKey(QStringLiteral("gift"));
    if (gift.count() > 0) {
        showTime = float(gift.floatForKey("time"));
        ruleType = int(gift.integerForKey("mode"));
        moneyLimit = int(gift.floatForKey("minmoney"));
    }
    const QString freq = r.QVMStringForKey("freegift_freq");
    if (!freq.isEmpty())
        freeGiftLimit = int(r.integerForKey("freegift_freq"));
}

void GiftShowRule::getGiftShowRule() { doAPI(QStringLiteral("content.live.roomparam")); }
