#pragma once
// The old home screen's content ("content.common.home"): top works, top users and recent works,
// as `WeiBo` and `Account` objects read by their own reply steps.

#include "CacheCoding.h"
#include "RequestObj.h"

#include <memory>
#include <vector>

class Account;
class WeiBo;

class HomePage : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit HomePage(QObject *parent = nullptr);

    std::vector<std::shared_ptr<WeiBo>> topFCs, curFCs;
    std::vector<std::shared_ptr<Account>> topUsers;
    int page = 1, limit = 20, total = 0, page_count = 0;

    void refresh();
    void gotoNextPage();
    bool hasMoreData() const { return false; }
    void reset();
    void clearList() { reset(); }
    // Top works, top users, recent works.
    void fillWithArray(const std::vector<std::shared_ptr<WeiBo>> &top, const std::vector<std::shared_ptr<Account>> &users,
                       const std::vector<std::shared_ptr<WeiBo>> &recent);
    bool afterRequest(int status) override;

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

private:
    static void installRow();
};
