#pragma once
// What the conversation list's host answers for a tapped row: row 0 starts a new conversation,
// row r >= 1 opens the conversation of element r - 1 of the list's sourceData.

#include "IndexPath.h"

class kPrivateMessageListDelegate {
public:
    virtual ~kPrivateMessageListDelegate() = default;
    virtual void toChatViewController(const ui::IndexPath &path) = 0;
};
