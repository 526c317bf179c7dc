/*
 * Holds the contests of the last good reply; currentMatch points into allItems, so its result must
 * not be kept across a refresh.
 */
#pragma once
// The singing contest list ("content.category.match").

#include "MatchItem.h"
#include "RequestObj.h"

class Match : public RequestObj {
    Q_OBJECT
public:
    explicit Match(QObject *parent = nullptr);

    std::vector<MatchItem> allItems;

    void refresh();
    const MatchItem *currentMatch() const { return allItems.empty() ? nullptr : &allItems.front(); }
    QString currentInfoUrl() const;
    QString currentSignupUrl() const;

private:
    static void installRow();
};
