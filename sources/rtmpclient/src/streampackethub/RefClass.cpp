/*
 * Keeps a count and a number of holds under one mutex, so that release and unpin agree on which of
 * them deletes the object. A new object starts at count 0 and needs a retain before its first
 * release. The call that is going to delete sets dying under the lock, and pin refuses from then
 * on.
 */
#include "RefClass.h"

#include <mutex>

namespace app_rtmpclient {

class RefClass::RefPrivateDataClass {
public:
    int32_t retain() {
        std::lock_guard lock(mutex);
        return ++count;
    }
    int32_t release() {
        std::lock_guard lock(mutex);
        return --count;
    }

    std::mutex mutex;
    int32_t count = 0;
    int32_t pins = 0;
    bool deferred = false;   // released below 1 while held: the last unpin deletes
    bool dying = false;
};

RefClass::RefClass() : _pPrivData(new RefPrivateDataClass) {}

RefClass::~RefClass() { delete _pPrivData; }

RefClass *RefClass::retain() {
    _pPrivData->retain();
    return this;
}

void RefClass::release() {
    {
        std::lock_guard lock(_pPrivData->mutex);
        if (--_pPrivData->count >= 1)
            return;
        if (_pPrivData->pins > 0) {
            _pPrivData->deferred = true;
            return;
        }
        _pPrivData->dying = true;
    }
    // The lock is given up before this, because the destructor frees the mutex it belongs to.
    delete this;
}

int32_t RefClass::refCount() const {
    std::lock_guard lock(_pPrivData->mutex);
    return _pPrivData->count;
}

bool RefClass::pin() {
    std::lock_guard lock(_pPrivData->mutex);
    if (_pPrivData->dying || _pPrivData->deferred)
        return false;
    ++_pPrivData->pins;
    return true;
}

void RefClass::unpin() {
    {
        std::lock_guard lock(_pPrivData->mutex);
        if (--_pPrivData->pins > 0 || !_pPrivData->deferred)
            return;
        _pPrivData->dying = true;
    }
    delete this;
}

void RefClass::markDying() {
    std::lock_guard lock(_pPrivData->mutex);
    _pPrivData->dying = true;
}

}  // namespace app_rtmpclient
