/*
 * Loads lists of rooms or families, tracks their paging and converts the whole to and from a
 * dictionary. first() and more() choose the list and the direction; refresh() then clears the
 * rooms, sets the access type and sends. The request step reads action, accessType and the paging
 * fields from the object, so they must be right before doAPI(). The reply step refills the rooms
 * and paging, and afterRequest() takes back the page step of a next page that failed. The family
 * overview bypasses refresh() and goes through myFamilyRequest().
 */
#include "RoomList.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "LivePaging.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "Room.h"
#include "SquareCategoryItem.h"

namespace {
const QString kMyFamily = QStringLiteral("content.family.my_family");
const QString kSearchFamily = QStringLiteral("content.family.search_family");

// Boards build their room-list blocks through this maker.
const bool g_boardMaker = [] {
    SquareCategoryItem::registerListClass(13, [] { return ModelSupport::makeModel<RoomList>(); });
    return true;
}();

// Replies under these keys are parsed by one branch; only the array's name differs, "family" for
// the family search and "rooms" for the others.
bool isListKey(const QString &k) {
    return k == ModelSupport::kStaticKey ||
           ModelSupport::isOneOf(k, {"content.live.xxx", "content.live.hotroom", "content.live.followroom",
                                     "content.live.searchroom", "content.family.search_family",
                                     "content.live.tuijian_room"});
}
}  // namespace

RoomList::RoomList(QObject *parent) : RadioRequestObj(parent) {
    Q_UNUSED(g_boardMaker);
    installRow();
}

RoomList::~RoomList() = default;

QString RoomList::apiKeyForType(int t) {
    switch (t) {
    case 0: return QStringLiteral("content.live.hotroom");
    case 1: return QStringLiteral("content.live.followroom");
    case 2: return QStringLiteral("content.live.searchroom");
    case 3: return ModelSupport::kStaticKey;
    case 4: return QStringLiteral("content.live.tuijian_room");
    case 5: return kSearchFamily;
    default: return QString();
    }
}

void RoomList::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("RoomList"),
        [](ParseArgs &args) {
            auto *self = static_cast<RoomList *>(args.model);
            fnd::Value &q = args.request->getParameter;
            const QString &k = args.key;
            // A limit of 30 asks for 30 entries; 0 or less falls back to 21.
            q.set("count", QString::number(self->limit > 0 ? self->limit : 21));
            if (self->accessType == 2)
                LivePaging::pageParameter(q, self->action, self->page_next);
            else if (self->accessType == 3)
                LivePaging::idWindow(q, self->action, self->id_max, self->id_min);
            // Both search keys also satisfy isListKey(), so the order of the tests matters: here
            // they get the keywords, and the last branch is not reached.
            if (k == QLatin1String("content.live.searchroom") || k == kSearchFamily) {
                ModelSupport::setIfSet(q, QStringLiteral("keywords"), self->searchText);
            } else if (k == kMyFamily) {
                ModelSupport::addAuth(args);
                if (args.hasAddition && args.addition.contains(QStringLiteral("hot")))
                    q.set("hot", args.addition.QVMStringForKey("hot"));
            } else if (k == QLatin1String("content.live.kickuser")) {
                ModelSupport::addAuth(args);
                apiLog(QStringLiteral("APIKey_Live_KickUserFromRoom APIKey_Live_KickUserFromRoom"));
            } else if (isListKey(k)) {
                ModelSupport::addAuth(args);
            }
        },
        [](ParseArgs &args) { static_cast<RoomList *>(args.model)->fillFromReply(args.key, args.dict); });
    Q_UNUSED(installed);
}

void RoomList::fillFromReply(const QString &k, const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    // Handed to the shared handler before this method touches the rooms or the paging fields.
    if (d.contains(QStringLiteral("error"))) {
        BaseAPI::dealWithNormalError(this, d);
        return;
    }
    const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
    auto readRooms = [this](const fnd::Value &array) {
        for (const fnd::Value &e : array.items()) {
            if (!e.isDictionary())
                continue;
            auto room = ModelSupport::makeModel<Room>();
            room->fillFromRecord(e);
            roomList.push_back(room);
        }
    };
    // A kickuser reply matches neither branch, so kicking someone leaves the list as it is.
    if (isListKey(k)) {
        clearList();
        readRooms(r.arrayForKey(k == kSearchFamily ? QStringLiteral("family") : QStringLiteral("rooms")));
        LivePaging::read(*this, r, false);
    } else if (k == kMyFamily) {
        const fnd::Value mine = r.dictionaryForKey(QStringLiteral("my_family"));
        myFamilyTitle = mine.QVMStringForKey("title");
        myFamilyMsg = mine.QVMStringForKey("msg");
        allowCreateMyFamily = mine.boolForKey("allow");
        const fnd::Value fam = mine.dictionaryForKey(QStringLiteral("family"));
        // Dropped before the test, so a reply without a family leaves a null pointer and not the
        // previous family.
        myFamily.reset();
        if (fam.isDictionary()) {
            myFamily = ModelSupport::makeModel<Room>();
            myFamily->fillFromRecord(fam);
        }
        const fnd::Value hot = r.dictionaryForKey(QStringLiteral("hot_family"));
        otherFamilyTitle = hot.QVMStringForKey("title");
        const fnd::Value families = hot.dictionaryForKey(QStringLiteral("families"));
        LivePaging::read(*this, families, false);
        if (families.count() > 0) {
            clearList();
            readRooms(families.arrayForKey(QStringLiteral("family")));
        }
    }
}

void RoomList::first(int t) {
    apiType = t;
    action = 1;
    refresh();
}

void RoomList::more(int t) {
    apiType = t;
    // These types move page forward through gotoNextPage(). The others leave page alone, and
    // action 0 alone makes the request ask for page_next or, for type 3, send id_max.
    if (t == 0 || t == 1 || t == 4) {
        gotoNextPage();
        return;
    }
    action = 0;
    refresh();
}

void RoomList::refresh() {
    clearList();
    accessType = apiType == 3 ? 3 : 2;
    const QString key = apiKeyForType(apiType);
    // The rooms are already cleared here, so a type without a key, or type 3 without a direct
    // path, ends as an empty list with no request sent.
    if (key.isEmpty() || (apiType == 3 && directAPIPath().isEmpty()))
        return;
    doAPI(key);
}

void RoomList::gotoNextPage() {
    action = 0;
    // Kept for afterRequest(). With page 1 and page_next 2, page becomes 2 and page 2 is
    // requested; a failure puts 1 back, so hasMoreData() again compares 1 with 2 and stays true.
    pageBeforeNext_ = page;
    page = page_next;
    refresh();
}

bool RoomList::afterRequest(int status) {
    // A next page that failed never arrived: the list stays at the page it had, so scrolling to
    // its end asks for the same page again instead of taking the list for complete.
    if (status == 4 && action == 0 && accessType == 2)
        page = pageBeforeNext_;
    return RadioRequestObj::afterRequest(status);
}

void RoomList::myFamilyRequest(bool hot) {
    clearList();
    // Set here because these requests do not pass through refresh(); the request step needs it to
    // send "page".
    accessType = 2;
    fnd::Value addition;
    if (hot) {
        addition = fnd::Value::dictionary();
        addition.set("hot", "1");
    }
    doAPI(kMyFamily, addition);
}

void RoomList::getMyFamilyInfoWithHotFamilys(bool hot) {
    action = 1;
    myFamily.reset();
    myFamilyRequest(hot);
}

void RoomList::getMyFamilyInfoWithHotFamilysMore(bool hot) {
    action = 0;
    myFamilyRequest(hot);
}

void RoomList::reset() {
    page = page_next = page_previous = offset = count = total = total_new = 0;
    // page and page_next are now equal, so hasMoreData() is false in page mode. limit is kept.
    page_count = 1;
    clearList();
}

// In page mode the list ends when page_next equals page; in id mode there is more while total
// exceeds limit.
bool RoomList::hasMoreData() const { return accessType == 3 ? total > limit : page != page_next; }

// Shows rooms obtained elsewhere as a first page. The values make hasMoreData() true in both
// modes: page 0 differs from page_next 1, and with a limit of 20, total becomes 21.
void RoomList::fillWithArray(const std::vector<std::shared_ptr<Room>> &rooms) {
    roomList = rooms;
    page = 0;
    page_next = 1;
    total = limit + 1;
}

fnd::Value RoomList::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    // The base class's state is nested so that its keys cannot clash with the ones below.
    // fromDict() must read the same names, including "page_prev" for page_previous.
    d.set("super", RadioRequestObj::toDict());
    d.set("uid", uid());
    d.set("total", total);
    d.set("total_new", total_new);
    d.set("page", page);
    d.set("page_count", page_count);
    d.set("page_next", page_next);
    d.set("page_prev", page_previous);
    d.set("offset", offset);
    d.set("limit", limit);
    ModelSupport::setIfSet(d, QStringLiteral("id_max"), id_max);
    ModelSupport::setIfSet(d, QStringLiteral("id_min"), id_min);
    if (!roomList.empty()) {
        fnd::Value rooms = fnd::Value::array();
        for (const auto &r : roomList)
            rooms.append(r->toDict());
        d.set("rooms", rooms);
    }
    return d;
}

void RoomList::fromDict(const fnd::Value &d) {
    const fnd::Value base = d.dictionaryForKey(QStringLiteral("super"));
    // Without a nested "super" the base class reads its fields from the flat dictionary.
    RadioRequestObj::fromDict(base.isDictionary() ? base : d);
    total = int(d.integerForKey("total"));
    total_new = int(d.integerForKey("total_new"));
    page = int(d.integerForKey("page"));
    page_count = int(d.integerForKey("page_count"));
    page_next = int(d.integerForKey("page_next"));
    page_previous = int(d.integerForKey("page_prev"));
    offset = int(d.integerForKey("offset"));
    limit = int(d.integerForKey("limit"));
    id_max = d.QVMStringForKey("id_max");
    id_min = d.QVMStringForKey("id_min");
    // Cleared first because toDict() leaves "rooms" out for an empty list; a missing key then
    // restores as no rooms.
    roomList.clear();
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("rooms")).items()) {
        if (!e.isDictionary())
            continue;
        auto room = ModelSupport::makeModel<Room>();
        room->fromDict(e);
        roomList.push_back(room);
    }
}
