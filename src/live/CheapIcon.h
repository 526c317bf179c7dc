/*
 * refresh() starts the request; its reply replaces cheaperArray as a whole, so keep no references
 * into it.
 */
#pragma once
// The recharge discount lines ("content.live.activity").

#include "Cheap.h"
#include "RequestObj.h"

#include <vector>

class CheapIcon : public RequestObj {
    Q_OBJECT
public:
    explicit CheapIcon(QObject *parent = nullptr);
    std::vector<Cheap> cheaperArray;
    void refresh();

private:
    static void installRow();
};
