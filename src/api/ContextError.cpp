/*
 * Turns error codes into display texts and levels. A constant table, built once by ranges(), gives
 * each code a text and a silent flag; the Store holds one RequestError per code, filled from that
 * table on first use and overwritten when changeContextErrorsKey brings a new error for a code.
 * errorString asks the Store first and the table second, while errorStringFromError and errorLevel
 * work from the table alone. The table does not change once built, so it is read without a lock;
 * the Store is used under its mutex and hands out copies.
 */
#include "ContextError.h"

#include "ApiLog.h"

#include <QHash>
#include <QList>

#include <mutex>
#include <vector>

namespace {

// silent is 0 for a text that may be shown and 1 for a code the user is not told about. It doubles
// as the level that tableText compares with and errorLevel returns.
struct Entry {
    const char *text;
    int silent;
};

// A run of consecutive codes: the entry at position i belongs to code first + i. Inserting or
// removing an entry in the middle therefore renumbers each one behind it; a new code goes at the
// end of a run or takes the place of a filler.
struct Range {
    int first;
    std::vector<Entry> entries;
};

// Appends `count` entries with the same text.
void span(std::vector<Entry> &v, int count, const char *text, int silent = 0) {
    // Fillers keep the numbering: a reserved code still takes a position, so that the entries
    // behind it land on their own codes.
    for (int i = 0; i < count; ++i)
        v.push_back({text, silent});
}

// The static initialiser runs once even when several threads arrive together. Callers keep
// pointers into the table, so it has to stay const.
const std::vector<Range> &ranges() {
    static const std::vector<Range> table = [] {
        std::vector<Range> r;
        // Registration.
        r.push_back({-13,
                     {{"昵称过长", 0},
                      {"签名过长", 0},
                      {"歌曲校验失败", 0},
                      {"该账号已被其他Sonvela账号绑定", 0},
                      {"昵称已经存在", 0},
                      {"昵称包含禁用敏感文字", 0},
                      {"只能用汉字,英文,数字和下划线", 0},
                      {"Email已经存在", 0},
                      {"Email不允许注册", 0},
                      {"Email不合法", 0},
                      {"用户名已经存在", 0},
                      {"用户名不允许注册", 0},
                      {"只能用汉字,英文,数字和下划线", 0},
                      {"注册的时候出错了！", 0}}});
        // A run of one: codes 2 to 9 belong to no run and count as unknown.
        r.push_back({1, {{"模块错误", 0}}});
        {
            // The run of 10 to 42 starts with the codes 10 to 17. The last of these, 17, is the
            // error errorFromNumber falls back on, so it must keep its position.
            std::vector<Entry> e = {{"内容输入为空", 0},        {"连接出问题了", 0},   {"你被禁止访问", 0},
                                    {"AppKey或AppSecret错误", 0}, {"应用正在审核中", 0}, {"用户名或密码错误", 0},
                                    {"当天请求数超过限制", 0},  {"对不起，出错了", 0}};
            // Codes 18 and 19, which puts the next entry on 20.
            span(e, 2, "预留错误");
            e.push_back({"至少绑定一个帐号", 0});
            e.push_back({"你被管理员禁言", 0});
            e.push_back({"你的设备被禁止使用", 0});
            // Code 23. This entry and the two behind it, 24 and 25, are silent.
            e.push_back({"sig无效", 1});
            e.push_back({"sig过期", 1});
            e.push_back({"验证码验证失败", 1});
            // Codes 26 to 38; the run goes on at 39 and ends at 42.
            span(e, 13, "预留错误");
            e.push_back({"取消收藏失败", 0});
            e.push_back({"微博ID为空", 0});
            e.push_back({"该帖已不存在", 0});
            e.push_back({"没有权限删除该帖", 0});
            r.push_back({10, e});
        }
        r.push_back({100,
                     {{"用户ID为空", 0},
                      {"用户ID错误", 0},
                      {"ID为空", 0},
                      {"ID错误", 0},
                      {"微博内容不能为空", 0},
                      {"对不起,原始微博已删除,不能评论或转发", 0},
                      {"微博删除失败", 0},
                      {"source_id为空", 0},
                      {"source_id 错误", 0},
                      {"target_id 为空", 0},
                      {"target_id 错误", 0},
                      {"私信内容不能为空", 0},
                      {"私信接收人为空", 0},
                      {"私信接收人错误", 0},
                      {"没找到这个新浪或者QQ用户", 0},
                      {"参数错误", 0},
                      {"缺少上传文件", 0},
                      {"文件类型错误", 0},
                      {"上传歌曲不合法", 0},
                      {"此用户已绑定", 0},
                      {"还未绑定此用户", 0},
                      {"已关注此用户", 0},
                      {"尚未关注此用户", 0}}});
        r.push_back({200,
                     {{"数据库操作错误", 0},
                      {"图片转换错误", 0},
                      {"API访问错误", 0},
                      {"您还没有绑定新浪微博", 0},
                      {"您还没有绑定腾讯微博", 0},
                      {"您还没有绑定QQ空间", 0}}});
        {
            // Codes 500 to 537, one a line; among them only 532 is silent.
            std::vector<Entry> e = {{"校验码错误", 0},
                                    {"该房间不存在", 0},
                                    {"该用户已被拉黑", 0},
                                    {"管理员不让你玩了, 稍后再来吧", 0},
                                    {"进入房间失败", 0},
                                    {"该用户不存在", 0},
                                    {"没有权利进行此操作", 0},
                                    {"用户不在指定的房间中", 0},
                                    {"该用户不在线", 0},
                                    {"您输入的密码错误！", 0},
                                    {"同一用户不能两次进入同一个房间", 0},
                                    {"私聊或者送礼物的时候必须指定对象", 0},
                                    {"内容不能为空", 0},
                                    {"内容太多", 0},
                                    {"房间已满", 0},
                                    {"两次操作不是同一个用户", 0},
                                    {"排麦列表已满", 0},
                                    {"用户已不在排麦列表", 0},
                                    {"该伴奏信息有误，请重新下载", 0},
                                    {"排麦列表为空", 0},
                                    {"该礼物已经不存在了!", 0},
                                    {"悦币余额不足", 0},
                                    {"写入礼物记录失败", 0},
                                    {"不允许匿名用户使用", 0},
                                    {"麦上用户不允许更改伴奏", 0},
                                    {"管理员不允许排麦", 0},
                                    {"管理员不在，不能点歌", 0},
                                    {"礼物数不正确", 0},
                                    {"管理员调整mic的位置不正确", 0},
                                    {"唱完才能再点歌", 0},
                                    {"System error", 0},
                                    {"不认识的媒体类型", 0},
                                    {"mic id不能为空", 1},
                                    {"房间被封", 0},
                                    {"后台服务繁忙，请稍后再试", 0},
                                    {"您的账号在其他设备登录了", 0},
                                    {"您等级不够，暂时无法赠送该礼物", 0},
                                    {"您等级不够", 0}};
            // Fillers for 538 to 540, so the entry behind them is 541; the next two fillers are
            // 542 and 543, and 544 closes the run.
            span(e, 3, "预留错误");
            e.push_back({"用户发言频率太快", 0});
            span(e, 2, "预留错误");
            e.push_back({"管理员限制了发言等级，请稍后发送", 0});
            r.push_back({500, e});
        }
        {
            // Codes 601 to 605: this run starts at 601, not at a round 600.
            std::vector<Entry> e = {{"拉黑时发生错误", 0},
                                    {"取消拉黑时发生错误", 0},
                                    {"无权进行此操作", 0},
                                    {"该用户在我的黑名单里面", 0},
                                    {"该用户已在列表中", 0}};
            // Codes 606 to 613, which puts the next entry on 614.
            span(e, 8, "预留错误");
            e.push_back({"房间不存在", 0});
            span(e, 2, "预留错误");
            e.push_back({"礼物已不存在, 请刷新", 0});
            e.push_back({"礼物已经过期", 0});
            e.push_back({"礼物卖光了", 0});
            e.push_back({"礼物还没有开始卖", 0});
            e.push_back({"悦币余额不足", 0});
            e.push_back({"没有修改任何信息", 0});
            // Codes 623 to 630; the entry behind them is 631.
            span(e, 8, "待定错误");
            e.push_back({"订单号错误", 0});
            // Codes 632 to 639, so the last group of the run is 640 to 646.
            span(e, 8, "待定错误");
            e.push_back({"家族不存在", 0});
            e.push_back({"该用户已加入其他家族", 0});
            e.push_back({"你已经申请过了哦", 0});
            e.push_back({"您没有权限", 0});
            e.push_back({"房间重名", 0});
            e.push_back({"家族满员", 0});
            e.push_back({"家族名只能使用汉字，英文字母，数字和下划线", 0});
            r.push_back({601, e});
        }
        r.push_back({1001, {{"添加关注失败", 0}, {"取消关注失败", 0}}});
        // The URL-loading error codes of the network layer.
        r.push_back({-1021,
                     {{"数据流废弃", 1},
                      {"不允许访问", 1},
                      {"Call is Activie", 1},
                      {"International roaming off", 1},
                      {"Cannot parse Response", 1},
                      {"Cannot decode content data", 1},
                      {"Cannot decode raw data", 1},
                      {"Zero byte resource", 1},
                      {"Authentication required", 1},
                      {"Cacelled Authentication", 1},
                      {"Bad server response", 1},
                      {"Redirect to nonexistent location", 1},
                      {"未连接网络", 0},
                      {"资源不存在", 1},
                      {"太多重定向", 1},
                      {"域名解析错误", 1},
                      {"网络连接丢失", 1},
                      {"不能连接到主机", 1},
                      {"找不到主机", 1},
                      {"不支持此URL", 1},
                      {"网络超时", 0},
                      {"错误的URL", 1},
                      {"访问被取消", 1},
                      {"未知网络错误", 0}}});
        return r;
    }();
    return table;
}

// Null when no run holds the code. The runs do not overlap, so their order in the table does not
// affect the result. rangeIndex is written on a hit only and keeps the caller's value otherwise.
const Entry *findEntry(int code, int *rangeIndex = nullptr) {
    const auto &t = ranges();
    for (size_t i = 0; i < t.size(); ++i) {
        const Range &r = t[i];
        if (code >= r.first && code < r.first + int(r.entries.size())) {
            if (rangeIndex)
                *rangeIndex = int(i);
            // Code -1009 in the run that starts at -1021 gives position 12, "未连接网络".
            return &r.entries[size_t(code - r.first)];
        }
    }
    return nullptr;
}

// The text is given only when the entry's flag equals level: code 23 is empty at level 0 and
// "sig无效" at level 1, while code 10 is the other way round.
QString tableText(int code, int level) {
    int index = -1;
    const Entry *e = findEntry(code, &index);
    if (!e)
        return QStringLiteral("网络异常");
    apiLogIfMask4(QStringLiteral("index=%1 errorNumber %2").arg(index).arg(code));
    return e->silent == level ? QString::fromUtf8(e->text) : QString();
}

// The replaceable errors, keyed by the code as decimal text. The mutex guards both the hash and
// the built flag.
struct Store {
    std::mutex mutex;
    QHash<QString, RequestError> errors;
    bool built = false;

    // The caller holds the mutex, which is not recursive. Clearing first drops whatever the
    // server's messages had replaced.
    void buildLocked() {
        errors.clear();
        for (const Range &r : ranges())
            for (int i = 0; i < int(r.entries.size()); ++i) {
                int code = r.first + i;
                const Entry &e = r.entries[size_t(i)];
                // A silent code is stored with an empty description, which is what makes
                // errorString go on to the table and its level test.
                errors.insert(QString::number(code),
                              RequestError("ContextError", code, e.silent ? QString() : QString::fromUtf8(e.text)));
            }
        built = true;
    }
    // Returns a copy, so the caller can use it after the lock is gone. A code without an entry
    // gives a default-constructed error.
    RequestError get(int code) {
        std::lock_guard lock(mutex);
        if (!built)
            buildLocked();
        return errors.value(QString::number(code));
    }
};

Store &store() {
    static Store s;
    return s;
}

}  // namespace

QString ContextError::errorString(int code) { return errorString(code, 0); }

// level matters only when the stored description is missing or empty: errorString(10, 1) still
// returns the stored text of code 10. Once a message is stored for a silent code, it is returned
// at either level.
QString ContextError::errorString(int code, int level) {
    RequestError stored = store().get(code);
    if (stored && stored.hasDescription() && !stored.localizedDescription().isEmpty())
        return stored.localizedDescription();
    return tableText(code, level);
}

// The table decides whether something is shown, and the error's own description comes before the
// table text. A code outside the table gives the general text even when the error carries a
// description; a silent code gives an empty string.
QString ContextError::errorStringFromError(const RequestError &error) {
    const Entry *e = findEntry(error.code());
    if (!e)
        return QStringLiteral("网络异常");
    if (e->silent)
        return QString();
    return error.hasDescription() ? error.localizedDescription() : QString::fromUtf8(e->text);
}

// A code outside the table counts as level 0, so it is not treated as silent.
int ContextError::errorLevel(int code) {
    int index = -1;
    const Entry *e = findEntry(code, &index);
    if (!e)
        return 0;
    apiLogIfMask4(QStringLiteral("index=%1 errorNumber %2, level %3").arg(index).arg(code).arg(e->silent));
    return e->silent;
}

RequestError ContextError::errorFromNumber(int code) {
    RequestError e = store().get(code);
    return e ? e : store().get(17);
}

void ContextError::changeContextErrorsKey(const QString &key, const RequestError &value) {
    Store &s = store();
    std::lock_guard lock(s.mutex);
    // The table has to go in first: with built still false, the next get() would rebuild the hash
    // and wipe the error inserted here.
    if (!s.built)
        s.buildLocked();
    s.errors.insert(key, value);
}

// Table order is not numeric order: the list starts at -13 and ends with -998, because the network
// run comes last.
QList<int> ContextError::allCodes() {
    QList<int> out;
    for (const Range &r : ranges())
        for (int i = 0; i < int(r.entries.size()); ++i)
            out.push_back(r.first + i);
    return out;
}

// Rebuilds at once, whether or not the store was built before.
void ContextError::resetStore() {
    Store &s = store();
    std::lock_guard lock(s.mutex);
    s.buildLocked();
}
