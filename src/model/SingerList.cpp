/*
 * Requests the singer index and turns the reply array into Singer records through a reply step
 * installed once for the class. An error reply ends the step before the list is touched.
 */
#include "SingerList.h"

#include "BaseAPI.h"
#include "ModelSupport.h"
#include "ParserItem.h"

SingerList::SingerList(QObject *parent) : RadioRequestObj(parent) { installRow(); }

void SingerList::installRow() {
    // A function-local static runs its initialiser once, so further lists do not install the steps
    // again.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("SingerList"), [](ParseArgs &) {},
        [](ParseArgs &args) {
            if (ModelSupport::failOnErrorReply(args))
                return;
            // The reply is an array, which the frame does not decode as a dictionary.
            const fnd::Value array = args.dictForm ? args.dict : BaseAPI::decodeReply(args.text);
            static_cast<SingerList *>(args.model)->fillFromArray(args.key, array);
        });
    Q_UNUSED(installed);
}

void SingerList::fillFromArray(const QString &key, const fnd::Value &array) {
    const bool search = key == QLatin1String("content.search.search_all");
    // Elements that are not objects are skipped. Existing singers stay, so loading the same reply
    // twice lists its singers twice.
    for (const fnd::Value &e : array.items()) {
        if (!e.isDictionary())
            continue;
        Singer s;
        s.name = e.QVMStringForKey(search ? QStringLiteral("name") : QStringLiteral("singer"));
        s.numSong = e.QVMStringForKey("count");
        s.image = e.QVMStringForKey("image");
        s.character = e.QVMStringForKey("index");
        singers.push_back(s);
    }
}

void SingerList::refresh(bool send) {
    if (send)
        doAPI(ModelSupport::kStaticKey);
}
