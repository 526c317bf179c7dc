/*
 * Loads the contest list and offers addresses for the first contest, which counts as the current
 * one. The reply step joins two parallel arrays, contests and the user's state in each, by
 * position. It builds the whole list locally and swaps it in at the end, so an error reply leaves
 * the earlier list in place.
 */
#include "Match.h"

#include "BaseAPI.h"
#include "ModelSupport.h"
#include "ParserItem.h"

Match::Match(QObject *parent) : RequestObj(parent) { installRow(); }

void Match::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("Match"), [](ParseArgs &) {},
        [](ParseArgs &args) {
            auto *self = static_cast<Match *>(args.model);
            if (ModelSupport::failOnErrorReply(args))
                return;
            static const char *const states[] = {"none", "signup", "ing", "finished"};
            const fnd::Value matchs = args.dict.arrayForKey(QStringLiteral("matchs"));
            const fnd::Value users = args.dict.arrayForKey(QStringLiteral("user"));
            std::vector<MatchItem> all;
            for (int i = 0; i < matchs.count(); ++i) {
                const fnd::Value &e = matchs.at(i);
                MatchItem m;
                m.mid = e.QVMStringForKey("mid");
                m.title = e.QVMStringForKey("title");
                const QString st = e.QVMStringForKey("status");
                // The index in states is the stored status, so "ing" gives 2; an unknown word
                // leaves it at 0.
                for (int s = 0; s < 4; ++s)
                    if (st == QLatin1String(states[s]))
                        m.status = s;
                // The details sit under a key named after the status itself: a contest with status
                // "signup" has its addresses in its "signup" dictionary.
                const fnd::Value detail = e.dictionaryForKey(st);
                m.url_info = detail.QVMStringForKey("url_info");
                if (m.status == 1)
                    m.url_signup = detail.QVMStringForKey("url_signup");
                if (m.status == 2 || m.status == 3) {
                    for (const fnd::Value &it : detail.arrayForKey(QStringLiteral("items")).items()) {
                        RadioItem item;
                        item.fromReplyItem(it);
                        m.items.push_back(item);
                    }
                }
                const fnd::Value u = users.at(i);
                m.isSignuped = u.boolForKey("issignup");
                m.tag = u.QVMStringForKey("tag");
                all.push_back(m);
            }
            self->allItems = std::move(all);
        });
    Q_UNUSED(installed);
}

void Match::refresh() { doAPI(QStringLiteral("content.category.match")); }

QString Match::currentInfoUrl() const { return currentMatch() ? currentMatch()->url_info : QString(); }

QString Match::currentSignupUrl() const {
    if (!currentMatch())
        return QString();
    // arg() applies only to the appended literal, so percent escapes such as "%20" in the address
    // are not taken for placeholders.
    return currentMatch()->url_signup + QStringLiteral("&tag=%1").arg(tag());
}
