/*
 * Translates the fixed text keys of these screens into Chinese and picks the title of the sing
 * button. The texts sit in a table built on the first call and only read afterwards. The title
 * depends on a user default that is read again on each call, so a changed mode shows the next time
 * a title is asked for.
 */
#include "StudioText.h"

#include "UserDefaults.h"

#include <QHash>

QString StudioText::localized(const QString &key) {
    // The lookup is exact and case-sensitive, so callers must spell a key just as it stands here,
    // as in "NetWorking Proplem".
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
        // the older record room and its share page
        {QStringLiteral("Upload success"), QStringLiteral("上传成功")},
        {QStringLiteral("Upload failed"), QStringLiteral("上传失败")},
        {QStringLiteral("Save success"), QStringLiteral("保存成功")},
        {QStringLiteral("Feedback Quality Of Accompany"), QStringLiteral("伴奏质量差")},
        {QStringLiteral("Feedback Error Of lyric"), QStringLiteral("歌词有错误")},
        {QStringLiteral("Feedback Error Of Rhythm"), QStringLiteral("节奏对不上")},
        {QStringLiteral("Feedback Success"), QStringLiteral("反馈成功，谢谢！")},
        {QStringLiteral("Playing"), QStringLiteral("播放中")},
        {QStringLiteral("Recording"), QStringLiteral("录音中")},
        {QStringLiteral("Saving"), QStringLiteral("保存中")},
        {QStringLiteral("Uploading"), QStringLiteral("上传中")},
        {QStringLiteral("Stopped"), QStringLiteral("已停止")},
        {QStringLiteral("Finished"), QStringLiteral("已完成")},
        {QStringLiteral("Network Error"), QStringLiteral("网络错误")},
        {QStringLiteral("Canceled"), QStringLiteral("已取消")},
        {QStringLiteral("Unready"), QStringLiteral("准备中")},
    };
    // Empty but not null, unlike the null text singTitle returns for an unknown mode.
    return table.value(key, QString(""));
}

int StudioText::livingMode() { return int(fnd::UserDefaults::standard().integerForKey(QStringLiteral("isLivingVC"))); }

QString StudioText::singTitle(bool isInvite, bool invitationList) {
    // Each flag counts in one mode only: isInvite in mode 0, invitationList in mode 2. So
    // singTitle(true, false) gives "合唱" in mode 0 but "演唱" in mode 2, and mode 1 ignores both.
    switch (livingMode()) {
    case 0: return isInvite ? QStringLiteral("合唱") : QStringLiteral("演唱");
    case 1: return QStringLiteral("排麦");
    case 2: return invitationList ? QStringLiteral("合唱") : QStringLiteral("演唱");
    default: return QString();
    }
}
