#pragma once
// How a request says where its body ends, read from its headers as HTTP/1.1 defines them: the
// Transfer-Encoding headers are one comma-separated list of codings (each name in any case,
// whitespace and empty elements allowed, repeated headers joined); Content-Length is one decimal
// number. The server reads only a body whose end it can tell before reading any of it: none, one
// of a declared length, or one whose only transfer coding is chunked (which it counts as it comes).
// Anything else is refused before the body is read: a length that is not one number or that comes
// beside a transfer coding (400), chunked applied twice or not last (400), another transfer
// coding (501), and a content coding other than identity (415), whose body would grow as it is
// decoded past any size its sender declared.

#include <cstdint>
#include <string>
#include <vector>

namespace sv::dev {

struct BodyFraming {
    enum class Kind {
        None,      // no body (neither header)
        Length,    // `length` bytes
        Chunked,   // chunked, of unknown length
        Refused,   // answered `status` with `reason`, the body unread
    };
    Kind kind = Kind::None;
    std::int64_t length = 0;   // Length: the declared size (INT64_MAX when larger)
    int status = 0;
    std::string reason;

    // The values of every Transfer-Encoding, Content-Length and Content-Encoding header the
    // request carries, in the order sent.
    static BodyFraming of(const std::vector<std::string> &transferEncodings,
                          const std::vector<std::string> &contentLengths,
                          const std::vector<std::string> &contentEncodings);
};

}  // namespace sv::dev
