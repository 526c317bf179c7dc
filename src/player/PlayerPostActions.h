#pragma once
// PlayerPostActions: the player page's favourite, follow and share: the like with its heart
// animation, following the singer or writing to them, the comment list, the share menu and each
// platform's share.
// Part of PlayerViewController, which owns it and whose state it works on.

#include <QString>

class PlayerViewController;

class PlayerPostActions {
public:
    explicit PlayerPostActions(PlayerViewController &page) : page_(page) {}
    PlayerPostActions(const PlayerPostActions &) = delete;
    PlayerPostActions &operator=(const PlayerPostActions &) = delete;

    void onFavButtonClick();
    void firstAnimation();
    void resetView();
    void disappearAnimation();
    void onFocusBtnClicked();
    void onHeadClick(int tag);
    void commentOrForward(int tag);
    void showShareView();
    void uninstallTips(const QString &text);
    void clickAction(int tag);
    void sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType);

private:
    PlayerViewController &page_;
};
