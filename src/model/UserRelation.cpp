/*
 * Asks for, sets or removes the follow relation between two users. Each public method stores the
 * ids and an action code on the object and passes an API key to doAPI; the request and reply
 * steps, installed by the constructor, branch on that key. The request step reads the ids from the
 * object rather than from the call, so they must be set before doAPI.
 */
#include "UserRelation.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

UserRelation::UserRelation(QObject *parent) : RequestObj(parent) { installRow(); }

void UserRelation::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("UserRelation"),
        [](ParseArgs &args) {
            auto *self = static_cast<UserRelation *>(args.model);
            ModelSupport::addAuth(args);
            fnd::Value &f = args.request->postParameter;
            if (args.key == QLatin1String("content.user.relationship")) {
                f.set("mod", "user");
                f.set("code", "followshow");
                ModelSupport::setIfSet(f, QStringLiteral("source_id"), self->srcUID);
                ModelSupport::setIfSet(f, QStringLiteral("target_id"), self->desUID);
            } else if (args.key == QLatin1String("content.user.follownew") ||
                       args.key == QLatin1String("content.user.followdel")) {
                f.set("mod", "user");
                // Takes the part after the last dot, so "content.user.follownew" sends
                // code=follownew. Renaming a key would change the code sent.
                f.set("code", args.key.section(QLatin1Char('.'), -1));
                ModelSupport::setIfSet(f, QStringLiteral("uid"), self->desUID);
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<UserRelation *>(args.model);
            const fnd::Value &d = args.dict;
            const QString result = d.QVMStringForKey("result");
            if (args.key == QLatin1String("content.user.follownew")) {
                // The flag changes only on this exact text; with another result it keeps its
                // value. The unfollow branch works the same way.
                if (result == QLatin1String("follownew is ok"))
                    self->follow = true;
            } else if (args.key == QLatin1String("content.user.followdel")) {
                if (result == QLatin1String("followdel is ok"))
                    self->follow = false;
            } else if (args.key == QLatin1String("content.user.relationship")) {
                // For this key "result" is a dictionary, not the text the follow and unfollow
                // replies carry. Both flags are read from the source user's side.
                const fnd::Value s = d.dictionaryForKey("result").dictionaryForKey(QStringLiteral("source"));
                // A missing or empty "source" leaves both flags as they were.
                if (s.count() > 0) {
                    self->follow = s.boolForKey("following");
                    self->followBy = s.boolForKey("followed_by");
                }
            }
        });
    Q_UNUSED(installed);
}

void UserRelation::getRelationShipWithMe(Session *, const QString &userID) {
    actionType = 0;
    desUID = userID;
    srcUID = ModelSupport::currentUid();
    // The ids and action code are already stored at this point, but the follow flags keep their
    // earlier values because no reply will come.
    if (srcUID == desUID)
        return;
    doAPI(QStringLiteral("content.user.relationship"));
}

void UserRelation::getRelationShipWithOther(Session *, const QString &firstID, const QString &secondID) {
    actionType = 0;
    // Takes the source from the caller instead of the current user, so a relation between two
    // other users can be asked.
    srcUID = firstID;
    desUID = secondID;
    doAPI(QStringLiteral("content.user.relationship"));
}

void UserRelation::followSomeOne(Session *, const QString &userID) {
    actionType = 1;
    // Only the target is set, because the request sends desUID alone as uid; srcUID keeps the
    // value of the last query.
    desUID = userID;
    doAPI(QStringLiteral("content.user.follownew"));
}

void UserRelation::unfollowSomeOne(Session *, const QString &userID) {
    // The follow flag is not cleared here; it stays until the reply step sees the confirming text.
    actionType = 2;
    desUID = userID;
    doAPI(QStringLiteral("content.user.followdel"));
}
