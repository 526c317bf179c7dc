#pragma once
// The old home screen's content ("content.common.home"): top works, top users and recent works.
// Users are kept as user records; works as the work records of the reply (what the post model
// reads), so this folder does not depend on the timeline models.

#include "CacheCoding.h"
#include "RequestObj.h"

class HomePage : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit HomePage(QObject *parent = nullptr);

    fnd::ValueArray topFCs, curFCs, topUsers;
    int page = 1, limit = 20, total = 0, page_count = 0;

    void refresh();
    void gotoNextPage();
    bool hasMoreData() const { return false; }
    void reset();
    void clearList() { reset(); }
    // [top works, top users, recent works].
    void fillWithArray(const fnd::ValueArray &three);
    bool afterRequest(int status) override;

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

private:
    static void installRow();
};
