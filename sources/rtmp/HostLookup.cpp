#include "HostLookup.h"

#include "URI.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <system_error>
#include <thread>

// What a look-up thread hands back. The thread keeps it alive on its own once every caller has let
// go, so a thread that ends late touches nothing else.
struct HostLookup::Answer {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool ok = false;
    std::string ip;
};

namespace {
// The look-ups under way, by host. Never destroyed: a thread may still end after the process's
// static objects are gone.
struct InFlight {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<HostLookup::Answer>> byHost;
};
InFlight &inFlight() {
    static auto *table = new InFlight;
    return *table;
}
} // namespace

HostLookup::~HostLookup() = default;
HostLookup::HostLookup(HostLookup &&) noexcept = default;
HostLookup &HostLookup::operator=(HostLookup &&) noexcept = default;

bool HostLookup::IsAddressLiteral(const std::string &host) {
    in6_addr a6;
    in_addr a4;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

bool HostLookup::Start(const std::string &host, Resolver resolver) {
    _host = host;
    std::lock_guard lock(inFlight().lock);
    auto &slot = inFlight().byHost[host];
    if (slot) {
        _answer = slot;
        return true;
    }
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, host, resolver = resolver ? resolver : &URI::Resolve] {
            std::string ip;
            const bool ok = resolver(host, ip) && !ip.empty();
            // Out of the table first: a look-up started from now on is a fresh one.
            {
                std::lock_guard lock(inFlight().lock);
                auto it = inFlight().byHost.find(host);
                if (it != inFlight().byHost.end() && it->second == answer)
                    inFlight().byHost.erase(it);
            }
            std::lock_guard lock(answer->lock);
            answer->done = true;
            answer->ok = ok;
            answer->ip = ip;
            answer->changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        inFlight().byHost.erase(host);
        answer->done = true;
        _answer = answer;
        return false;
    }
    slot = answer;
    _answer = answer;
    return true;
}

HostLookup::State HostLookup::Read(std::string &ip) const {
    if (!_answer->done)
        return State::Waiting;
    if (!_answer->ok)
        return State::Failed;
    ip = _answer->ip;
    return State::Resolved;
}

HostLookup::State HostLookup::Poll(std::string &ip) const {
    if (!_answer)
        return State::Failed;
    std::lock_guard lock(_answer->lock);
    return Read(ip);
}

HostLookup::State HostLookup::WaitUntil(std::chrono::steady_clock::time_point deadline, std::string &ip) const {
    if (!_answer)
        return State::Failed;
    std::unique_lock lock(_answer->lock);
    _answer->changed.wait_until(lock, deadline, [this] { return _answer->done; });
    return Read(ip);
}
