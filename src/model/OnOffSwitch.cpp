#include "OnOffSwitch.h"

#include "BaseAPI.h"
#include "ModelSupport.h"
#include "ParserItem.h"

OnOffSwitch::OnOffSwitch(QObject *parent) : RequestObj(parent) { installRow(); }

void OnOffSwitch::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("OnOffSwitch"), [](ParseArgs &args) { ModelSupport::addAuth(args); },
        [](ParseArgs &args) {
            if (args.key != QLatin1String("content.common.property"))
                return;
            auto *self = static_cast<OnOffSwitch *>(args.model);
            const fnd::Value r = args.dict.dictionaryForKey(QStringLiteral("result"));
            const fnd::Value login = r.dictionaryForKey(QStringLiteral("login"));
            self->iadBannerShow = r.boolForKey("adv");
            self->isVideoShowOn3G = r.boolForKey("3g_video");
            self->isShowQQ = login.boolForKey("qq");
            self->isShowQQWEIBO = login.boolForKey("qqwb");
            self->isShowSINAWEIBO = login.boolForKey("sinawb");
            self->roomRestricts = r.dictionaryForKey(QStringLiteral("room_restrict"));
        });
    Q_UNUSED(installed);
}

void OnOffSwitch::checkIadBannerShow() { doAPI(QStringLiteral("content.common.property")); }

fnd::Value OnOffSwitch::getRoomRestricts(int kind) const {
    static const char *const names[] = {"talk_interval", "flower_interval", "level_restrict"};
    if (kind < 0 || kind > 2)
        return fnd::Value();
    const fnd::Value list = roomRestricts.arrayForKey(QString::fromLatin1(names[kind]));
    return list.isArray() ? list : fnd::Value::array();
}
