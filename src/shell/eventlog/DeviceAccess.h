#pragma once
// Microphone and camera permission requests. The desktop asks nobody: access is granted, and the
// answer comes on the main queue as it does where the system asks the user.

#include <functional>

class DeviceAccess {
public:
    DeviceAccess() = delete;
    static void accessMicphontFinishedBlock(std::function<void(bool granted)> completion);
    static void accessCamaraFinishBlock(std::function<void(bool granted)> completion);
    // 3: authorised.
    static int accessCapture() { return 3; }
    // Tests: answer with this instead.
    static void setGranted(bool granted);
};
