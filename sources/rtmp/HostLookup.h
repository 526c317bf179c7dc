// A host-name look-up that never holds its caller: the name is looked up on a thread of its own,
// which the caller never waits for beyond a deadline of its choosing, so a look-up that never
// answers costs one blocked thread and nothing else. While one look-up of a host is under way, a
// second one of the same host joins it instead of starting another thread: a caller that retries
// every few seconds against a resolver that hangs leaves one thread, not one per try.
#pragma once

#include <chrono>
#include <memory>
#include <string>

class HostLookup {
public:
    // The blocking look-up run on the thread (URI::Resolve by default).
    using Resolver = bool (*)(const std::string &host, std::string &ip);
    enum class State { Waiting, Resolved, Failed };

    HostLookup() = default;
    ~HostLookup();
    HostLookup(HostLookup &&) noexcept;
    HostLookup &operator=(HostLookup &&) noexcept;

    // Starts looking `host` up, or joins the look-up of it under way. False when no thread could
    // be started (the look-up has then failed).
    bool Start(const std::string &host, Resolver resolver = nullptr);
    const std::string &Host() const { return _host; }
    // Where the look-up stands; `ip` holds the address once Resolved.
    State Poll(std::string &ip) const;
    // Waits until the look-up has answered or `deadline` has come, whichever is first.
    State WaitUntil(std::chrono::steady_clock::time_point deadline, std::string &ip) const;

    // True for an IPv4 or IPv6 address written out, which needs no look-up.
    static bool IsAddressLiteral(const std::string &host);

    struct Answer;

private:
    State Read(std::string &ip) const;   // with the answer's lock held
    std::shared_ptr<Answer> _answer;
    std::string _host;
};
