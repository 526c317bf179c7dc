#pragma once
// The paged lists of room users: the mic queue, the audience, the user's friends in the room,
// followed users singing live, recommended singers, a room's song-score ranking, the allow-mic
// white list, and a family's members and applications. `apiType` selects the list.

#include "RequestObj.h"

#include <memory>
#include <vector>

class LiveUser;

class LiverUserList : public RequestObj {
    Q_OBJECT
public:
    explicit LiverUserList(QObject *parent = nullptr);
    ~LiverUserList() override;

    int apiType = 0;
    int action = 0;
    QString rid, uid, forbidReason, ownerLevel, ownerLevelName;
    std::vector<std::shared_ptr<LiveUser>> userList;
    std::vector<std::shared_ptr<LiveUser>> deputyAdminUserList;
    std::shared_ptr<LiveUser> familyOwner;
    std::shared_ptr<LiveUser> rankUser;
    int page = 0, page_next = 0, page_previous = 0, total = 0, total_new = 0, limit = 0, count = 0, offset = 0;
    int page_count = 0;
    bool allowMic = false;

    static QString apiKeyForType(int apiType);

    void refresh();
    void gotoNextPage();
    // Family members (7) and applications (8) of a family; other types send nothing.
    void refresh(const QString &fid);
    void gotoNextPage(const QString &fid);
    void reset();
    void clearList() { userList.clear(); }
    bool hasMoreData() const { return page < page_count - 1; }

    void fillFromReply(const QString &key, const fnd::Value &d);

private:
    static void installRow();
    void send(const fnd::Value &fid);
    bool contains(const QString &uid) const;
    void add(const std::shared_ptr<LiveUser> &user);
};
