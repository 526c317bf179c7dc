// The reference-counted base of hub endpoints, packet payloads and converters: a count behind its
// own mutex; the release that takes it below 1 deletes the object on the releasing thread.
#pragma once

#include <cstdint>

namespace app_rtmpclient {

class RefClass {
public:
    class RefPrivateDataClass;

    RefClass();
    virtual ~RefClass();
    RefClass(const RefClass &) = delete;
    RefClass &operator=(const RefClass &) = delete;

    virtual RefClass *self() { return this; }
    virtual RefClass *retain();
    void release();

    int32_t refCount() const;

    // A short hold taken by a thread that uses the object outside the lock it found it under (the
    // hub delivering to a consumer): false when the object is already being deleted. A release
    // that drops the count below 1 while holds remain leaves the deletion to the last unpin, so
    // an owner may release right after detaching. Holds do not change the count.
    bool pin();
    void unpin();

protected:
    // Subclasses whose destructor detaches from shared structures mark the object as going away
    // first, so that no new hold is taken on it (it may have been deleted without a release).
    void markDying();

private:
    RefPrivateDataClass *_pPrivData;
};

}  // namespace app_rtmpclient
