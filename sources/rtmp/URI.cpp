/*
 * Splits an address text into its parts, checks them and can turn the host into a numeric address.
 * FromString does the parsing and calls DefaultPort when the text has no port, and Resolve when a
 * lookup is wanted. ToVariant writes the parts into a map, and FromVariant rebuilds the object by
 * parsing the stored text again.
 */
#include "URI.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netdb.h>
#include <sys/socket.h>

// The comparison is exact, so the scheme must already be in lower case, as FromString makes it.
// Zero means no known default, and FromString then refuses a URI without a port.
uint16_t URI::DefaultPort(const std::string &scheme) {
    if (scheme == "rtmp")
        return 1935;
    if (scheme == "http")
        return 80;
    if (scheme == "https" || scheme == "rtmps")
        return 443;
    if (scheme == "rtsp")
        return 554;
    return 0;
}

std::string URI::fullDocumentPathWithParameters() const {
    return _fullParameters.empty() ? _fullDocumentPath : _fullDocumentPath + "?" + _fullParameters;
}

bool URI::Resolve(const std::string &host, std::string &ip) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps getaddrinfo from repeating each address for every type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    // Prefer IPv4: it is what RTMP servers listen on by default.
    const addrinfo *pick = res;
    for (const addrinfo *a = res; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            pick = a;
            break;
        }
    char buf[INET6_ADDRSTRLEN] = {};
    const void *addr = pick->ai_family == AF_INET
        ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(pick->ai_addr)->sin_addr)
        : static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(pick->ai_addr)->sin6_addr);
    bool ok = inet_ntop(pick->ai_family, addr, buf, sizeof buf) != nullptr;
    // The picked address lies inside this list, so the list can be freed only after inet_ntop has
    // made its text.
    freeaddrinfo(res);
    if (ok)
        ip = buf;
    return ok;
}

bool URI::FromString(const std::string &text, bool resolveHost, URI &uri) {
    uri = URI();
    auto sep = text.find("://");
    if (sep == std::string::npos || sep == 0)
        return false;
    URI u;
    u._fullUri = text;
    u._scheme = text.substr(0, sep);
    std::transform(u._scheme.begin(), u._scheme.end(), u._scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (!std::all_of(u._scheme.begin(), u._scheme.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return false;
    std::string rest = text.substr(sep + 3);
    for (unsigned char c : rest)
        if (c <= 0x20 || c == 0x7f)
            return false;
    auto pathAt = rest.find_first_of("/?");
    std::string authority = rest.substr(0, pathAt);
    std::string tail = pathAt == std::string::npos ? std::string() : rest.substr(pathAt);
    // The last '@' ends the credentials, so "u:p@ss@h" gives password "p@ss" and host "h". The
    // first colon separates name from password.
    if (auto at = authority.rfind('@'); at != std::string::npos) {
        std::string cred = authority.substr(0, at);
        authority = authority.substr(at + 1);
        auto colon = cred.find(':');
        u._userName = cred.substr(0, colon);
        if (colon != std::string::npos)
            u._password = cred.substr(colon + 1);
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos)
            return false;
        u._host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return false;
            portText = after.substr(1);
            u._portSpecified = true;
        }
        // The parsed bytes are dropped; the call only proves that the brackets hold an IPv6
        // literal.
        in6_addr probe{};
        if (inet_pton(AF_INET6, u._host.c_str(), &probe) != 1)
            return false;
    } else {
        // An IPv6 literal without brackets fails here: "fe80::1" splits into host "fe80" and port
        // text ":1", which is not all digits.
        auto colon = authority.find(':');
        u._host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            u._portSpecified = true;
        }
        if (u._host.find_first_of("[]") != std::string::npos)
            return false;
    }
    if (u._host.empty())
        return false;
    if (u._portSpecified) {
        // Digits only, and at most five, so stoul can neither throw nor overflow. "99999" gets
        // through to the range check below and is refused there.
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        unsigned long p = std::stoul(portText);
        if (p == 0 || p > 65535)
            return false;
        u._port = uint16_t(p);
    } else {
        u._port = DefaultPort(u._scheme);
        if (u._port == 0)
            return false;
    }
    auto q = tail.find('?');
    u._fullDocumentPath = tail.substr(0, q);
    if (q != std::string::npos)
        u._fullParameters = tail.substr(q + 1);
    auto slash = u._fullDocumentPath.rfind('/');
    if (slash != std::string::npos) {
        u._documentPath = u._fullDocumentPath.substr(0, slash + 1);
        u._document = u._fullDocumentPath.substr(slash + 1);
    }
    // Makes the parameters a map even when there is no query.
    u._parameters.IsArray(false);
    size_t start = 0;
    while (start < u._fullParameters.size()) {
        size_t amp = u._fullParameters.find('&', start);
        std::string pair = u._fullParameters.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!pair.empty()) {
            auto eq = pair.find('=');
            // Names and values are stored without percent-decoding. "a=1&&b&a=2" gives a = "2" and
            // b = "": empty pairs are skipped, a name without '=' gets an empty value, and a
            // repeated name keeps its last value.
            u._parameters[pair.substr(0, eq)] = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        }
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
    // A numeric host is its own address and needs no lookup. A host name leaves the address empty
    // unless resolveHost is set.
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, u._host.c_str(), &v4) == 1 || inet_pton(AF_INET6, u._host.c_str(), &v6) == 1)
        u._ip = u._host;
    else if (resolveHost && !Resolve(u._host, u._ip))
        return false;
    u._valid = true;
    uri = std::move(u);
    return true;
}

Variant URI::ToVariant() const {
    Variant v;
    v.IsArray(false);
    if (!_valid)
        return v;
    v["fullUri"] = _fullUri;
    v["scheme"] = _scheme;
    v["userName"] = _userName;
    v["password"] = _password;
    v["host"] = _host;
    v["ip"] = _ip;
    v["port"] = _port;
    v["portSpecified"] = _portSpecified;
    v["fullDocumentPath"] = _fullDocumentPath;
    v["documentPath"] = _documentPath;
    v["document"] = _document;
    v["fullParameters"] = _fullParameters;
    v["parameters"] = _parameters;
    v["fullDocumentPathWithParameters"] = fullDocumentPathWithParameters();
    return v;
}

bool URI::FromVariant(const Variant &map, URI &uri) {
    uri = URI();
    if (!map.IsMap() || !map["fullUri"].IsString())
        return false;
    // The text is the truth: re-parse it, then keep the address already resolved.
    URI u;
    // No lookup is made here, so this does not block on the resolver.
    if (!FromString(map["fullUri"], false, u))
        return false;
    if (map["ip"].IsString() && !std::string(map["ip"]).empty())
        u._ip = std::string(map["ip"]);
    // A usable port in the map overrides the one from the text, while portSpecified still tells
    // what the text said.
    if (map["port"].IsNumeric() && uint32_t(map["port"]) > 0 && uint32_t(map["port"]) <= 65535)
        u._port = uint16_t(map["port"]);
    uri = std::move(u);
    return true;
}
