// A parsed connection address: scheme://[user[:password]@]host[:port][/path][?query]. The port
// defaults by scheme (rtmp 1935); IPv6 literals are written in brackets. Converts to and from a
// Variant map so it can travel in connection parameters.
#pragma once

#include "Variant.h"

#include <cstdint>
#include <string>

class URI {
public:
    URI() = default;

    // False for anything that is not a well-formed absolute URI. With resolveHost the host is
    // looked up and ip() holds its first address (false when it does not resolve).
    static bool FromString(const std::string &text, bool resolveHost, URI &uri);
    // Looks `host` up (a blocking system call) and gives its first address, IPv4 preferred.
    static bool Resolve(const std::string &host, std::string &ip);
    static bool FromVariant(const Variant &map, URI &uri);
    Variant ToVariant() const;
    operator Variant() const { return ToVariant(); }

    bool IsValid() const { return _valid; }
    const std::string &fullUri() const { return _fullUri; }
    const std::string &scheme() const { return _scheme; }
    const std::string &userName() const { return _userName; }
    const std::string &password() const { return _password; }
    const std::string &host() const { return _host; }
    const std::string &ip() const { return _ip; }
    uint16_t port() const { return _port; }
    bool portSpecified() const { return _portSpecified; }
    const std::string &fullDocumentPath() const { return _fullDocumentPath; }        // "/live/x"
    const std::string &documentPath() const { return _documentPath; }                // "/live/"
    const std::string &document() const { return _document; }                        // "x"
    const std::string &fullParameters() const { return _fullParameters; }            // "k=v"
    const Variant &parameters() const { return _parameters; }                        // {"k": "v"}
    std::string fullDocumentPathWithParameters() const;                              // "/live/x?k=v"
    std::string ToString() const { return ToVariant().ToString("uri"); }

    static uint16_t DefaultPort(const std::string &scheme);

private:
    bool _valid = false;
    std::string _fullUri, _scheme, _userName, _password, _host, _ip;
    uint16_t _port = 0;
    bool _portSpecified = false;
    std::string _fullDocumentPath, _documentPath, _document, _fullParameters;
    Variant _parameters;
};
