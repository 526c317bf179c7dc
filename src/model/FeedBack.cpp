/*
 * Sends a problem report whose kind number selects the API key, and the key in turn selects the
 * parameters. Callers fill the public fields first and then call reportIssue, since the request
 * step reads them from the object. A report of a user carries the people, the reason and the room;
 * the other kinds carry just bzid.
 */
#include "FeedBack.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

FeedBack::FeedBack(QObject *parent) : RequestObj(parent) { installRow(); }

void FeedBack::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("FeedBack"),
        [](ParseArgs &args) {
            auto *self = static_cast<FeedBack *>(args.model);
            fnd::Value &q = args.request->getParameter;
            if (args.key == QLatin1String("content.feedback.report")) {
                // Order matters here: the loop stops at the first null value. With fromUid and
                // toUid set but toNickname null, ReportReason is not sent even when it has a
                // value. An empty but non-null string does not stop it.
                const std::pair<const char *, QString> ordered[] = {{"fromUid", self->fromUid},
                                                                     {"toUid", self->toUid},
                                                                     {"toNickName", self->toNickname},
                                                                     {"ReportReason", self->reportReason}};
                for (const auto &[k, v] : ordered) {
                    if (v.isNull())
                        break;
                    q.set(QString::fromLatin1(k), v);
                }
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->roomID);
            } else {
                ModelSupport::setIfSet(q, QStringLiteral("bzid"), self->bzid);
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            // A refused report of a user must read as failed, so the screen can say so; the
            // accompaniment and lyric notices count as finished whatever the answer.
            if (args.key == QLatin1String("content.feedback.report") && args.dict.contains("error"))
                BaseAPI::dealWithNormalError(args.model, args.dict);
        });
    Q_UNUSED(installed);
}

QString FeedBack::apiKeyForKind(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("content.feedback.banzou_lowquality");
    case 1: return QStringLiteral("content.feedback.lyrc_error");
    case 2: return QStringLiteral("content.feedback.lyrc_unalign");
    case 3: return QStringLiteral("content.feedback.report");
    default: return QString();
    }
}

// Kind 2 with a bzid, for example, sends "content.feedback.lyrc_unalign"; an unknown kind gets a
// null key and stops here.
void FeedBack::reportIssue(int kind) {
    if (bzid.isNull() && toUid.isNull())
        return;
    const QString key = apiKeyForKind(kind);
    if (!key.isEmpty())
        doAPI(key);
}
