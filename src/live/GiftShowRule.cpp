/*
 * Reads a room's gift rules from a "content.live.roomparam" reply or from a room message. Both
 * paths end in fill, which changes only the parts that are present and tells which they were; only
 * the message path turns that into change flags.
 */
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

GiftShowRule::Read GiftShowRule::fill(const fnd::Value &r, bool minMoneyAsNumber) {
    Read read;
    if (!r.isDictionary())
        return read;
    const fnd::Value gift = r.dictionaryForKey(QStringLiteral("gift"));
    if (gift.count() > 0) {
        showTime = float(gift.floatForKey("time"));
        ruleType = int(gift.integerForKey("mode"));
        // With minMoneyAsNumber the value is read with its fraction and cut toward zero: 9.9 gives
        // 9.
        moneyLimit = int(minMoneyAsNumber ? gift.floatForKey("minmoney") : double(gift.integerForKey("minmoney")));
        read.gift = true;
    }
    // Tests the text, not the number, so "0" is taken as a limit of 0, while an empty value keeps
    // the old limit.
    if (!r.QVMStringForKey("freegift_freq").isEmpty()) {
        freeGiftLimit = int(r.integerForKey("freegift_freq"));
        read.freeGift = true;
    }
    return read;
}

void GiftShowRule::fillFromResult(const fnd::Value &r) { fill(r, false); }

void GiftShowRule::fillFromMessage(const fnd::Value &r) {
    const Read read = fill(r, true);
    // Both flags are set afresh: a message with only "freegift_freq" clears
    // giftShowRestrictChange.
    giftShowRestrictChange = read.gift;
    giftFreeRestrictChange = read.freeGift;
}

// Must test the same conditions as fill, or the answer no longer tells what fillFromMessage would
// read.
bool GiftShowRule::messageChangesRule(const fnd::Value &r) {
    return r.isDictionary() &&
           (r.dictionaryForKey(QStringLiteral("gift")).count() > 0 || !r.QVMStringForKey("freegift_freq").isEmpty());
}

void GiftShowRule::getGiftShowRule() { doAPI(QStringLiteral("content.live.roomparam")); }
