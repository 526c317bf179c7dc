#pragma once
// A description of the device for event-log heads and the video checks: the device information
// dictionary (all values texts) and the processor count.

#include "Value.h"

class DeviceInformation {
public:
    DeviceInformation();

    const fnd::Value &deviceInfoDic() const { return info_; }
    int deviceCores() const;
    // "NET_NONE", "3g", "wifi" for the statuses 0, 1, 2, else "gprs".
    static QString netInfoText(int status);

    // Free memory of the machine and resident size of the process, in bytes (0 when unknown).
    static long long freeMemorySize();
    static long long residentMemorySize();

    // Tests: pretend to have this many processors (0: the real count).
    static void setCoreCountOverride(int cores);

private:
    fnd::Value info_;
};
