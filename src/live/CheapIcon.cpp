/*
 * Fetches the recharge discount lines: refresh() starts the request, the first step adds the auth
 * data, and the second turns the "result" array into cheaperArray.
 */
#include "CheapIcon.h"

#include "BaseAPI.h"
#include "ModelSupport.h"
#include "ParserItem.h"

CheapIcon::CheapIcon(QObject *parent) : RequestObj(parent) { installRow(); }

void CheapIcon::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("CheapIcon"),
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.live.activity"))
                ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            if (args.key != QLatin1String("content.live.activity"))
                return;
            auto *self = static_cast<CheapIcon *>(args.model);
            // Collected in a local list and moved over at the end, so each reply replaces the
            // earlier lines instead of adding to them; entries that are not dictionaries are
            // skipped.
            std::vector<Cheap> lines;
            for (const fnd::Value &e : args.dict.arrayForKey(QStringLiteral("result")).items()) {
                if (!e.isDictionary())
                    continue;
                lines.push_back({e.QVMStringForKey("title"), e.QVMStringForKey("content")});
            }
            self->cheaperArray = std::move(lines);
        });
    Q_UNUSED(installed);
}

void CheapIcon::refresh() { doAPI(QStringLiteral("content.live.activity")); }
