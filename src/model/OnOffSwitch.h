#pragma once
// The server's feature switches ("content.common.property"): the advertisement banner, video on
// cellular networks, the outside login entries and the live-room restriction lists.

#include "RequestObj.h"

class OnOffSwitch : public RequestObj {
    Q_OBJECT
public:
    explicit OnOffSwitch(QObject *parent = nullptr);

    bool iadBannerShow = true;
    bool isVideoShowOn3G = false;
    bool isShowQQ = false;
    bool isShowQQWEIBO = false;
    bool isShowSINAWEIBO = true;
    fnd::Value roomRestricts;

    void checkIadBannerShow();
    // 0 "talk_interval", 1 "flower_interval", 2 "level_restrict": a copy of that list (empty when
    // missing); Null for other kinds.
    fnd::Value getRoomRestricts(int kind) const;

private:
    static void installRow();
};
