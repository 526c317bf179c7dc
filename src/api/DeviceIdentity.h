#pragma once
// The device identity sent as "duid" with every request. The device address is a random UUID
// made once and kept in the home folder (this platform's stand-in for the vendor identifier), so
// the identity is stable across runs and says nothing about the machine's hardware.

#include <QString>

class DeviceIdentity {
public:
    DeviceIdentity() = delete;

    // The device address text: 36 upper-case hex characters with dashes; empty when it can be
    // neither read nor created.
    static QString macaddress();
    // stringFromMD5(address + bundle identifier): 32 lower-case hex characters, kept for the process.
    static QString uniqueDeviceIdentifier();
    // stringFromMD5(address + U+FFFC + stringFromMD5(bundle identifier)).
    static QString uniqueDeviceAndBundleId();
    // stringFromMD5(address).
    static QString uniqueGlobalDeviceIdentifier();

    // Where the address is kept.
    static QString addressFilePath();
    // Tests: forget the identities computed so far (the file stays).
    static void resetForTests();
};
