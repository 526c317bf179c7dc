/*
 * Answers both permission requests from one shared atomic flag, handing the completion to the main
 * queue.
 */
#include "DeviceAccess.h"

#include "Dispatch.h"

#include <atomic>

namespace {
std::atomic<bool> g_granted{true};

void answer(std::function<void(bool)> completion) {
    if (!completion)
        return;
    // Read at request time, so a later setGranted does not alter an answer already queued.
    const bool granted = g_granted.load();
    fnd::mainAsync([completion, granted] { completion(granted); });
}
}  // namespace

void DeviceAccess::accessMicphontFinishedBlock(std::function<void(bool)> completion) { answer(std::move(completion)); }
void DeviceAccess::accessCamaraFinishBlock(std::function<void(bool)> completion) { answer(std::move(completion)); }
void DeviceAccess::setGranted(bool granted) { g_granted.store(granted); }
