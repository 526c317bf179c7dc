#pragma once
// The paged list of rooms and families: hot, followed, searched, fixed-address, recommended rooms,
// the family search and the families tab. `apiType` selects the list; page-numbered lists
// (accessType 2) and id-bounded lists (accessType 3) page differently.

#include "RadioRequestObj.h"

#include <memory>
#include <vector>

class Room;

class RoomList : public RadioRequestObj {
    Q_OBJECT
public:
    explicit RoomList(QObject *parent = nullptr);
    ~RoomList() override;

    std::vector<std::shared_ptr<Room>> roomList;
    int apiType = 0;
    int action = 0;   // 1 first page, 0 next page
    int limit = 21;
    int page = 0, page_next = 0, page_previous = 0, page_count = 0, offset = 0, count = 0, total = 0, total_new = 0;
    QString id_min, id_max;
    QString searchText;
    std::shared_ptr<Room> myFamily;
    QString myFamilyTitle, myFamilyMsg, otherFamilyTitle;
    bool allowCreateMyFamily = false;
    int type = 0, status = 0;

    static QString apiKeyForType(int apiType);

    void getRoomHotRefresh() { first(0); }
    void getRoomHotMore() { more(0); }
    void getRoomMyFollowRefresh() { first(1); }
    void getRoomMyFollowMore() { more(1); }
    void getRoomSearchRefresh() { first(2); }
    void getRoomSearchMore() { more(2); }
    void getDirectUrlRefresh() { first(3); }
    void getDirectUrlMore() { more(3); }
    void getRoomTuiJianRefresh() { first(4); }
    void getRoomTuiJianMore() { more(4); }
    void getFamilySearchRefresh() { first(5); }
    void getFamilySearchMore() { more(5); }
    void getMyFamilyInfoWithHotFamilys(bool hot);
    void getMyFamilyInfoWithHotFamilysMore(bool hot);

    void refresh();
    void gotoNextPage();
    void reset();
    void clearList() { roomList.clear(); }
    bool hasMoreData() const;
    void fillWithArray(const std::vector<std::shared_ptr<Room>> &rooms);

    // Cache form: {"super": the base's form, "uid": "0", the paging numbers ("page_prev" for
    // page_previous), "id_max", "id_min" when set, "rooms" when the list is not empty}.
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // The room-list reply on a decoded dictionary (error test, then "result").
    void fillFromReply(const QString &key, const fnd::Value &d);

private:
    int pageBeforeNext_ = 0;   // the page the list had when it asked for the next one
    static void installRow();
    bool afterRequest(int status) override;
    void first(int type);
    void more(int type);
    void myFamilyRequest(bool hot);
};
