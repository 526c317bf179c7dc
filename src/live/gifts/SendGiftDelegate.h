#pragma once
// What a gift grid hands a tapped catalogue gift to (the send-gift screen).

#include <memory>

class Gift;

class SendGiftDelegate {
public:
    virtual ~SendGiftDelegate() = default;
    virtual void sendGift(const std::shared_ptr<Gift> &gift) = 0;
};
