/*
 * Turns text keys into the Chinese wording shown on screen by one lookup in a fixed table, and
 * passes toast texts on to AccountUi. The two methods are independent and keep no state beyond
 * that table.
 */
#include "ZoneText.h"

#include "AccountUi.h"

#include <QHash>

QString ZoneText::localized(const QString &key) {
    // Built on the first call and only read afterwards, so later calls cost one hash lookup. Keys
    // match letter for letter, case included: a caller must spell a key exactly as it stands here,
    // and correcting a spelling on one side alone would put the raw key on screen. The page
    // counter's entry also changes its placeholders from printf style to the QString::arg style,
    // and filling them is left to the caller: 3 and 12 give "3/12".
    static const QHash<QString, QString> texts{
        {QStringLiteral("Fans"), QStringLiteral("粉丝")},
        {QStringLiteral("Followers"), QStringLiteral("关注")},
        {QStringLiteral("User Zone"), QStringLiteral("个人空间")},
        {QStringLiteral("Posted Message"), QStringLiteral("发表的作品")},
        {QStringLiteral("My Favorite"), QStringLiteral("我的收藏")},
        {QStringLiteral("Ta's Favorite"), QStringLiteral("Ta的收藏")},
        {QStringLiteral("User Not Have Photos"), QStringLiteral("该用户还没有照片")},
        {QStringLiteral("You Not Have Hechang Invited"), QStringLiteral("你还没有合唱邀请")},
        {QStringLiteral("User Not Have Hechang Invited"), QStringLiteral("该用户还没有合唱邀请")},
        {QStringLiteral("Fan Count Is Zero"), QStringLiteral("还没有粉丝")},
        {QStringLiteral("Favorite Count Is Zero"), QStringLiteral("还没有收藏")},
        {QStringLiteral("Product Count Is Zero"), QStringLiteral("还没有作品")},
        {QStringLiteral("Follow Count Is Zero"), QStringLiteral("还没有关注")},
        {QStringLiteral("Like Count Is Zero"), QStringLiteral("还没有礼物")},
        {QStringLiteral("PhoLibray"), QStringLiteral("从相册选择")},
        {QStringLiteral("Canmera"), QStringLiteral("拍照")},
        {QStringLiteral("Check Original Image"), QStringLiteral("查看大图")},
        {QStringLiteral("Cancel"), QStringLiteral("取消")},
        {QStringLiteral("Save"), QStringLiteral("保存")},
        {QStringLiteral("Remove"), QStringLiteral("删除")},
        {QStringLiteral("Saving"), QStringLiteral("正在保存")},
        {QStringLiteral("Copy"), QStringLiteral("复制")},
        {QStringLiteral("Anonymous cannot do this"), QStringLiteral("匿名用户不能操作")},
        {QStringLiteral("Email"), QStringLiteral("邮件")},
        {QStringLiteral("Copying"), QStringLiteral("正在复制")},
        {QStringLiteral("Preparing"), QStringLiteral("正在准备")},
        {QStringLiteral("Saved"), QStringLiteral("保存成功")},
        {QStringLiteral("Failed"), QStringLiteral("失败")},
        {QStringLiteral("Copied"), QStringLiteral("已复制")},
        {QStringLiteral("Photo"), QStringLiteral("照片")},
        {QStringLiteral("Email failed to send. Please try again."), QStringLiteral("邮件发送失败，请重试。")},
        {QStringLiteral("Dismiss"), QStringLiteral("关闭")},
        {QStringLiteral("%1$i of %2$i"), QStringLiteral("%1/%2")},
        {QStringLiteral("of"), QStringLiteral("/")},
        {QStringLiteral("返回"), QStringLiteral("返回")},
        {QStringLiteral("Change The Profile Is Failed"), QStringLiteral("修改头像失败")},
        {QStringLiteral("Success Of Change The Profile"), QStringLiteral("修改头像成功")},
        {QStringLiteral("Change The Userzone Background Image Is Failed"), QStringLiteral("更换背景失败")},
        {QStringLiteral("Success Of Change The Userzone Background Image"), QStringLiteral("更换背景成功")},
    };
    // The second argument is the fallback, so a missing entry shows up as its own key and not as
    // an empty text.
    return texts.value(key, key);
}

// The text is shown as given, without a lookup; a caller holding a key passes it through localized
// first.
void ZoneText::toast(const QString &text) { AccountUi::toast(text); }
