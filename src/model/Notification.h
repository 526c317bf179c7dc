#pragma once
// The signed-in user's unread counters (mentions, comments, fans, friends' works, private
// messages, friends found on outside services, gifts, family applications), one process-wide
// instance. Replies are read on the parse queue but the counters change only on the main thread,
// just before "NewNotification" announces them.

#include "RequestObj.h"

#include <QString>

#include <memory>

class Notification : public RequestObj {
    Q_OBJECT
public:
    static Notification *sharedNotification();

    // "content.notify.notify2", "content.pm.unreadinfo", "content.user.snsnotification".
    void refresh();
    void getPrivateMessageNotification();
    void getSNSNotification();

    int intNewAtMeCount = 0;
    int intNewCommentMe = 0;
    int intNewFansCount = 0;
    int intNewFriendWeiboCount = 0;
    int newPrivateMessage = 0;
    int intNewSinaWBFriends = 0;
    int intNewTencentWBFriends = 0;
    int intNewRenrenFriends = 0;
    int intNewGiftCount = 0;
    int intNewApplyFamilyCount = 0;
    float latitude = 0.f;
    float longitude = 0.f;
    int interval = 10;
    bool isNewWeibo = false;
    bool isNewFans = false;

    // Badge texts: below 99 the digits, else "99+".
    static QString changeIntegerToString(int value);
    QString stringFromNewAtMeCount() const { return changeIntegerToString(intNewAtMeCount); }
    QString stringFromNewCommentMe() const { return changeIntegerToString(intNewCommentMe); }
    QString stringFromNewFriendWeiboCount() const { return changeIntegerToString(intNewFriendWeiboCount); }
    QString stringFromNewFansCount() const { return changeIntegerToString(intNewFansCount); }
    QString stringFromNewPrivateMsgCount() const { return changeIntegerToString(newPrivateMessage); }
    QString stringFromNewSinaWBFriendsCount() const { return changeIntegerToString(intNewSinaWBFriends); }
    QString stringFromNewTencentWBFriendsCount() const { return changeIntegerToString(intNewTencentWBFriends); }
    QString stringFromGiftCount() const { return changeIntegerToString(intNewGiftCount); }
    QString stringFromNewApplyFamilyCount() const { return changeIntegerToString(intNewApplyFamilyCount); }
    QString stringFromTrendsInfoCount() const;
    QString stringFromThirdPlatformInfoCount() const;
    QString stringFromAccountInfoCount() const;
    // Lowers a Renren count above 99 to 99 and answers plain digits.
    QString stringFromNewRenrenCount();

    int totalCount() const;
    bool isHaveDongTaiInfoCount() const;
    bool isHaveThirdPlatformInfoCount() const;
    bool isHaveAccountInfoCount() const { return intNewFansCount > 0; }
    bool isHaveGiftInfoCount() const { return intNewGiftCount > 0; }

    // Posts "NewNotification" with {"badges": [trends, third platforms, account], "indexs": ["1","2","3"]}.
    void postNotification();

    void clearFromNewAtMeCount();
    void clearFromFromNewCommentMe();
    void clearFromNewFriendWeiboCouont();
    void clearFromFromNewFansCount();
    void clearFromFromNewGiftCount();
    void clearFromFromNewSinaWBFriendsCount();
    void clearFromFromNewTencentWBFriendsCount();
    void clearFromFromNewRenrenFriendsCount();
    void clearFromFromNewApplyFamilyCount();
    // Every counter but the gift counter, then one announcement.
    void clearAll();

    bool afterRequest(int status) override;

    // Tests: a fresh instance in place of the shared one.
    static void resetShared();

private:
    Notification();
    static void installRow();
    void clearOne(int &counter);
    struct Pending;
    std::shared_ptr<Pending> pending_;
};
