#pragma once
// How a room presents gifts and how often a user may send a free gift.

#include "RequestObj.h"

class GiftShowRule : public RequestObj {
    Q_OBJECT
public:
    explicit GiftShowRule(QObject *parent = nullptr);

    QString rid;
    float showTime = 0.f;
    int ruleType = 0;
    int moneyLimit = 0;
    int freeGiftLimit = 0;
    bool giftShowRestrictChange = false;
    bool giftFreeRestrictChange = false;

    void getGiftShowRule();   // "content.live.roomparam"
    // The "result" of a reply or of a "roomparam" message: "gift" only when it has entries,
    // "freegift_freq" only when it is non-empty text.
    void fillFromResult(const fnd::Value &result);

    // The "value"."result" of a "roomparam" room message: the same fields (the minimum price is
    // the integer part of its number), each change flag set when its part was read.
    void fillFromMessage(const fnd::Value &result);
    // Whether such a message carries a rule at all ("gift" with entries or a "freegift_freq").
    static bool messageChangesRule(const fnd::Value &result);

private:
    static void installRow();
    // The fields from `result`; which parts were read.
    struct Read {
        bool gift = false, freeGift = false;
    };
    Read fill(const fnd::Value &result, bool minMoneyAsNumber);
};
