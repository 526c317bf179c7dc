#pragma once
// One singing contest of the contest list.

#include "RadioItem.h"

#include <vector>

class MatchItem {
public:
    QString mid, title;
    int status = 0;   // 0 none, 1 sign-up, 2 running, 3 finished
    QString url_info, url_signup;
    std::vector<RadioItem> items;
    bool isSignuped = false;
    QString tag;
};
