// Text forms of requests and addresses for the log with the secrets taken out: the values of a
// query ("k=v" becomes "k=***"), the password of "user:password@" in an address, and the value of
// any key named "password" or holding a query's values. A stream key travels in the query, so an
// address is never logged whole.
#pragma once

#include <string>

class Variant;

namespace app_rtmpclient {

std::string redactedUri(const std::string &text);
std::string redactedText(const Variant &value);
Variant redactedCopy(const Variant &value);

}  // namespace app_rtmpclient
