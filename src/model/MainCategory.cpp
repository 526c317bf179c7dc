/*
 * Loads the category page's two entry lists and keeps the raw reply text on disk as a fallback.
 * Both paths go through the same reply step: a live reply is parsed and then written to the file,
 * while a failed request parses the stored text instead. The file therefore has to hold the reply
 * unchanged, not a form of its own.
 */
#include "MainCategory.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Files.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "SongContext.h"

namespace {
const QString kKey = QStringLiteral("content.category.aod_yq");

std::vector<MainCategoryItem> readItems(const fnd::Value &array) {
    std::vector<MainCategoryItem> out;
    for (const fnd::Value &e : array.items()) {
        if (!e.isDictionary())
            continue;
        MainCategoryItem i;
        i.api_type = int(e.integerForKey("api"));
        i.static_url = e.QVMStringForKey("url");
        i.count = e.QVMStringForKey("count");
        i.title = e.QVMStringForKey("title");
        i.key = e.QVMStringForKey("key");
        i.type = e.QVMStringForKey("type");
        i.img_url = e.QVMStringForKey("image");
        out.push_back(i);
    }
    return out;
}
}  // namespace

MainCategory::MainCategory(QObject *parent) : RequestObj(parent) { installRow(); }

void MainCategory::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("MainCategory"), [](ParseArgs &) {},
        [](ParseArgs &args) {
            auto *self = static_cast<MainCategory *>(args.model);
            if (ModelSupport::failOnErrorReply(args))
                return;
            self->itemList_normal = readItems(args.dict.arrayForKey(QStringLiteral("normal")));
            self->itemList_recommand = readItems(args.dict.arrayForKey(QStringLiteral("tuijian")));
        });
    Q_UNUSED(installed);
}

QString MainCategory::cacheFile() { return ModelSupport::sessionRootFile(QStringLiteral("main_category.json")); }

void MainCategory::refresh() {
    // Cleared up front, so old entries do not remain if the request fails and there is no stored
    // copy.
    itemList_normal.clear();
    itemList_recommand.clear();
    doAPI(kKey);
}

bool MainCategory::afterRequest(int status) {
    RequestObj::afterRequest(status);
    if (apiKey() != kKey)
        return false;
    // Only a status 3 reply overwrites the file, so an error reply cannot replace the last good
    // copy.
    if (status == 3) {
        fnd::files::writeAtomically(cacheFile(), requestResultString().toUtf8());
        return false;
    }
    const QByteArray stored = fnd::files::readAll(cacheFile());
    if (stored.isEmpty())
        return false;
    apiLog(QStringLiteral("MainCategory read from file: %1").arg(cacheFile()));
    // The failed request's error is cleared before the stored text is parsed; the callback then
    // sets the context to status 3, so the fallback ends as a success.
    setError(RequestError());
    parse(kKey, QString::fromUtf8(stored), [this] {
        if (context())
            context()->setStatus(3);
    });
    return true;
}
