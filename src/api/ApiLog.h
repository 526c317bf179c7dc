#pragma once
// Diagnostic lines of the server layer. Every line passes through the redactor first, so a
// secret (the app secret, the verification token "sig", the login password digest, device and
// SNS tokens) never reaches the log in the clear.
//
// apiLog prints always (the app's warning lines); apiLogIfMask4 only when bit 4 of the log mask
// is set (request traces), which start-up leaves off.

#include <QString>

void apiLog(const QString &line);
void apiLogIfMask4(const QString &line);
// The log mask that apiLogIfMask4 consults (0 at start).
void setApiLogMask(int mask);
int apiLogMask();
