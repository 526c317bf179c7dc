#pragma once
// Diagnostic lines of the server layer, on the app's log functions. Every line passes through the
// redactor first, so a secret (the app secret, the verification token "sig", the login password
// digest, device and SNS tokens) never reaches the log in the clear.
//
// apiLog goes through appLog (always written); apiLogIfMask4 through logIfMask4 (request traces,
// written only when bit 4 of the log mask is set, which start-up leaves off).

#include <QString>

void apiLog(const QString &line);
void apiLogIfMask4(const QString &line);
// Whether request traces are written: callers check it before building an expensive line.
bool apiTraceOn();
