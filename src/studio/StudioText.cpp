#include "StudioText.h"

#include "UserDefaults.h"

#include <QHash>

QString StudioText::localized(const QString &key) {
    static const QHash<QString, QString> table{
        {QStringLiteral("Cancel"), QStringLiteral("取消")},
        {QStringLiteral("VideoAlone"), QStringLiteral("视频独唱")},
        {QStringLiteral("SongAlone"), QStringLiteral("独唱")},
        {QStringLiteral("SongInvite"), QStringLiteral("发起合唱")},
        {QStringLiteral("VideoCombine"), QStringLiteral("视频合唱")},
        {QStringLiteral("SongCombine"), QStringLiteral("加入合唱")},
        {QStringLiteral("AccompanyInfo"), QStringLiteral("伴奏详情")},
        {QStringLiteral("NetWorking Proplem"), QStringLiteral("网络不给力，请稍后再试")},
        {QStringLiteral("Sorry Don't Have Song Of The singer Right Now"), QStringLiteral("暂时没有更多歌曲")},
        {QStringLiteral("Continue"), QStringLiteral("继续")},
        {QStringLiteral("Already push to DownloadQueue"), QStringLiteral("已加入下载列表")},
        {QStringLiteral("song"), QStringLiteral("点歌")},
        {QStringLiteral("SongsInMyPhone"), QStringLiteral("本地歌曲")},
    };
    return table.value(key, QString(""));
}

int StudioText::livingMode() { return int(fnd::UserDefaults::standard().integerForKey(QStringLiteral("isLivingVC"))); }

QString StudioText::singTitle(bool isInvite, bool invitationList) {
    switch (livingMode()) {
    case 0: return isInvite ? QStringLiteral("合唱") : QStringLiteral("演唱");
    case 1: return QStringLiteral("排麦");
    case 2: return invitationList ? QStringLiteral("合唱") : QStringLiteral("演唱");
    default: return QString();
    }
}
