#pragma once
// An item read from a remote-notification payload ("aps"."data"). The payload comes from
// outside: anything malformed gives an empty item (all codes 0, which opens nothing) and a log line.

#include "RadioItem.h"

class PushInfo : public RadioItem {
public:
    PushInfo() = default;
    explicit PushInfo(const fnd::Value &payload) { initWithDictionary(payload); }
    void initWithDictionary(const fnd::Value &payload);
};
