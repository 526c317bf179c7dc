/*
 * Turns three lists of header values into one verdict, without touching the connection or keeping
 * any state. The checks run in a fixed order and the first that fails picks the status: content
 * codings, then transfer codings, then the length. Both coding headers go through the same
 * splitter, while the length is parsed by hand so that a huge number cannot overflow.
 */
#include "BodyFraming.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace sv::dev {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The coding names of header values that are comma-separated lists, lower case, without their
// parameters (";q=..."), empty elements left out.
std::vector<std::string> codings(const std::vector<std::string> &values) {
    std::vector<std::string> names;
    for (const std::string &value : values) {
        std::string_view rest = value;
        for (;;) {
            // With no comma find gives npos, and substr then takes the whole rest; a missing ';'
            // works the same way. "gzip;q=1, Chunked" gives "gzip" and "chunked".
            const size_t comma = rest.find(',');
            std::string_view element = rest.substr(0, comma);
            element = trimmed(element.substr(0, element.find(';')));
            if (!element.empty()) {
                std::string name(element);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                names.push_back(std::move(name));
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return names;
}

BodyFraming refused(int status, std::string reason) {
    BodyFraming f;
    f.kind = BodyFraming::Kind::Refused;
    f.status = status;
    f.reason = std::move(reason);
    return f;
}

}  // namespace

BodyFraming BodyFraming::of(const std::vector<std::string> &transferEncodings,
                            const std::vector<std::string> &contentLengths,
                            const std::vector<std::string> &contentEncodings) {
    for (const std::string &coding : codings(contentEncodings))
        if (coding != "identity")
            return refused(415, "a body in a content coding is not read");
    // Tests for the header, not for a coding in it, so an empty Transfer-Encoding beside a length
    // is refused too.
    if (!transferEncodings.empty()) {
        if (!contentLengths.empty())
            return refused(400, "a body cannot have both a length and a transfer coding");
        const std::vector<std::string> names = codings(transferEncodings);
        if (names.empty())
            return refused(400, "the transfer coding is empty");
        // "chunked, gzip" fails here with 400, while "gzip, chunked" passes and gets the 501
        // below.
        if (names.back() != "chunked" || std::count(names.begin(), names.end(), "chunked") > 1)
            return refused(400, "a body's transfer codings must end with chunked, once");
        if (names.size() > 1)
            return refused(501, "no transfer coding but chunked is read");
        BodyFraming f;
        f.kind = Kind::Chunked;
        return f;
    }
    if (contentLengths.empty())
        return BodyFraming{};
    // Two headers are refused even when they agree; "5, 5" in one header fails the digit test
    // below.
    if (contentLengths.size() > 1)
        return refused(400, "a body has one length");
    const std::string_view digits = trimmed(contentLengths.front());
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return refused(400, "a body's length is a number");
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t length = 0;
    // Checks for overflow before multiplying. At 922337203685477580 a further 7 gives exactly
    // kMax, and a further 8 exceeds the bound and is set to kMax, where the length then stays.
    for (const char c : digits)
        length = length > (kMax - (c - '0')) / 10 ? kMax : length * 10 + (c - '0');
    BodyFraming f;
    f.kind = Kind::Length;
    f.length = length;
    return f;
}

}  // namespace sv::dev
