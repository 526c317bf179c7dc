/*
 * Sends the black list requests for one user and keeps the answer in `inMyBlackList`. The add,
 * delete and check calls store the user id in `toUid` and then start a request by key; the request
 * step reads the id back from the model, so it must be set before doAPI. The reply step picks its
 * branch by the same key.
 */
#include "BlackList.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "SystemLog.h"

namespace {
const QString kBlacklistAdd = QStringLiteral("content.user.blacklistadd");
const QString kDel = QStringLiteral("content.user.blacklistdel");
const QString kCheck = QStringLiteral("content.user.blacklistcheck");
}  // namespace

BlackList::BlackList(QObject *parent) : RequestObj(parent) { installRow(); }

void BlackList::installRow() {
    // The static local runs the installation once per process, however many objects are built. The
    // steps therefore capture no object and take theirs from `args.model`.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("BlackList"),
        [](ParseArgs &args) {
            auto *self = static_cast<BlackList *>(args.model);
            if (args.key == kBlacklistAdd || args.key == kDel || args.key == kCheck) {
                ModelSupport::setIfSet(args.request->getParameter, QStringLiteral("uid"), self->toUid);
                ModelSupport::addAuth(args);
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<BlackList *>(args.model);
            const QString result = args.dict.QVMStringForKey("result");
            auto is = [&](const char *text) { return result.compare(QLatin1String(text), Qt::CaseInsensitive) == 0; };
            if (args.key == kBlacklistAdd) {
                // Any other result leaves the flag as it was.
                if (is("OK"))
                    self->inMyBlackList = true;
                fnd::systemLog(QStringLiteral("APIKey_BalckListAdd is %1").arg(result));
            } else if (args.key == kDel) {
                // Unlike the add branch this one always writes the flag: "ok" gives false, while
                // an empty or other result gives true.
                self->inMyBlackList = !is("OK");
                fnd::systemLog(QStringLiteral("APIKey_BalckListDel is %1").arg(result));
            } else if (args.key == kCheck) {
                // Four spellings count, in any letter case; another result keeps the previous
                // flag.
                if (is("true") || is("1"))
                    self->inMyBlackList = true;
                else if (is("false") || is("0"))
                    self->inMyBlackList = false;
                fnd::systemLog(QStringLiteral("APIKey_BalckListCheck is %1").arg(result));
            }
        });
    Q_UNUSED(installed);
}

void BlackList::addUserToBlackList(const QString &userId) {
    toUid = userId;
    doAPI(kBlacklistAdd);
}

void BlackList::delUserFromBlackList(const QString &userId) {
    toUid = userId;
    doAPI(kDel);
}

void BlackList::checkUserRelationBlackLists(const QString &userId) {
    toUid = userId;
    doAPI(kCheck);
}

void BlackList::getBlackLists() {
    blackUserList.clear();
    doAPI(QStringLiteral("content.user.blacklist"));
}
