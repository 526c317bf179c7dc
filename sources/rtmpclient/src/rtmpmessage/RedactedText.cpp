/*
 * Makes request data fit for the log by masking passwords and query values in a copy. redactedCopy
 * walks the Variant through redactInPlace, where the key of each text decides how it is masked;
 * text under other keys is treated as a possible URI. Numbers and other plain values stay, except
 * directly under a "parameters" map.
 */
#include "RedactedText.h"

#include "Variant.h"

#include <algorithm>
#include <cctype>

namespace app_rtmpclient {

namespace {

// Through unsigned char, as tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "k=v&x" -> "k=***&x".
std::string maskQuery(const std::string &query) {
    std::string out;
    size_t start = 0;
    // `<=` lets an empty last part through: "a=1&" becomes "a=***&".
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string part = query.substr(start, end - start);
        size_t eq = part.find('=');
        // A part without "=" is kept whole.
        out += eq == std::string::npos ? part : part.substr(0, eq + 1) + "***";
        if (end == query.size())
            break;
        out += '&';
        start = end + 1;
    }
    return out;
}

void redactInPlace(Variant &v, const std::string &key) {
    std::string k = lower(key);
    if (v.IsString()) {
        std::string s = v;
        if (k == "password" || k == "passwd") {
            // An empty password stays empty, so the log shows that none was given.
            if (!s.empty())
                v = "***";
        } else if (k == "fullparameters") {
            v = maskQuery(s);
        } else {
            v = redactedUri(s);
        }
        return;
    }
    if (!v.IsMap())
        return;
    // A parsed query: keep the keys, hide every value.
    bool hideValues = k == "parameters" && !v.IsArray();
    // Rebuilt as the same kind, array or map, from changed copies of the entries.
    Variant copy;
    if (v.IsArray())
        copy.IsArray(true);
    else
        copy.IsArray(false);
    for (const auto &[childKey, child] : v.Entries()) {
        Variant c = child;
        // A nested map is walked under its own key instead of being replaced by one mask.
        if (hideValues && !c.IsMap())
            c = "***";
        else
            redactInPlace(c, childKey);
        copy[childKey] = c;
    }
    v = copy;
}

}  // namespace

std::string redactedUri(const std::string &text) {
    std::string s = text;
    size_t scheme = s.find("://");
    if (scheme != std::string::npos) {
        size_t hostStart = scheme + 3;
        size_t pathStart = s.find_first_of("/?#", hostStart);
        // The last "@" before the path, so one inside the password does not cut the mask short,
        // and one in the path or query is not taken for the end of the user part.
        size_t at = s.rfind('@', pathStart == std::string::npos ? s.size() : pathStart);
        if (at != std::string::npos && at > hostStart) {
            size_t colon = s.find(':', hostStart);
            // "user:pw@host" becomes "user:***@host"; a user name without a colon is left alone.
            if (colon != std::string::npos && colon < at)
                s = s.substr(0, colon + 1) + "***" + s.substr(at);
        }
    }
    size_t q = s.find('?');
    if (q != std::string::npos) {
        // The fragment after "#" is put back unmasked.
        size_t end = s.find('#', q);
        std::string query = s.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
        s = s.substr(0, q + 1) + maskQuery(query) + (end == std::string::npos ? "" : s.substr(end));
    }
    return s;
}

Variant redactedCopy(const Variant &value) {
    Variant copy = value;
    // The top value has no key, so a bare string is treated as a URI.
    redactInPlace(copy, "");
    return copy;
}

std::string redactedText(const Variant &value) { return redactedCopy(value).ToString(); }

}  // namespace app_rtmpclient
