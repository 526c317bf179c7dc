#include "FileStreamShares.h"

#include <mutex>
#include <unordered_map>

namespace sv::dev {

namespace {

std::string keyOf(FileStreamShares::Asker asker, const std::string &client) {
    switch (asker) {
    case FileStreamShares::Asker::Account:
    case FileStreamShares::Asker::NewAccount:
        return "account " + client;
    case FileStreamShares::Asker::Stranger:
        return "stranger " + client;
    case FileStreamShares::Asker::Anybody:
        break;
    }
    return std::string();
}

// The part a group of askers shares (strangers, new accounts): how many places it may hold in
// all and a client of it at most; a member's account is bounded by its own share alone.
struct Part {
    int together;
    int each;
};

}  // namespace

struct FileStreamShares::State {
    std::mutex mutex;
    int all = 0;
    std::unordered_map<int, int> byGroup;   // places held by each group that shares a part
    std::unordered_map<std::string, int> byClient;

    void giveBack(const std::string &key, int group) {
        std::lock_guard lock(mutex);
        --all;
        if (group >= 0)
            --byGroup[group];
        if (!key.empty()) {
            auto it = byClient.find(key);
            if (it != byClient.end() && --it->second <= 0)
                byClient.erase(it);
        }
    }
};

// One place taken; it keeps the counts it goes back to (not the shares, which may go first).
struct FileStreamShares::Place {
    Place(std::shared_ptr<State> s, std::string k, int g) : state(std::move(s)), key(std::move(k)), group(g) {}
    ~Place() { state->giveBack(key, group); }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    const std::shared_ptr<State> state;
    const std::string key;
    const int group;   // -1: none
};

FileStreamShares::FileStreamShares(Limits limits) : limits_(limits), state_(std::make_shared<State>()) {}

FileStreamShares::~FileStreamShares() = default;

std::shared_ptr<void> FileStreamShares::take(Asker asker, const std::string &client) {
    const std::string key = keyOf(asker, client);
    const bool grouped = asker == Asker::Stranger || asker == Asker::NewAccount;
    const int group = grouped ? int(asker) : -1;
    const Part part = asker == Asker::Stranger      ? Part{limits_.strangers, limits_.perStranger}
                      : asker == Asker::NewAccount ? Part{limits_.newAccounts, limits_.perNewAccount}
                                                   : Part{limits_.all, limits_.perClient};
    {
        std::lock_guard lock(state_->mutex);
        if (state_->all >= limits_.all)
            return nullptr;
        if (grouped && state_->byGroup[group] >= part.together)
            return nullptr;
        if (!key.empty()) {
            const auto it = state_->byClient.find(key);
            const int own = it == state_->byClient.end() ? 0 : it->second;
            if (own >= part.each)
                return nullptr;
        }
        ++state_->all;
        if (grouped)
            ++state_->byGroup[group];
        if (!key.empty())
            ++state_->byClient[key];
    }
    return std::make_shared<Place>(state_, key, group);
}

int FileStreamShares::held() const {
    std::lock_guard lock(state_->mutex);
    return state_->all;
}

int FileStreamShares::heldBy(Asker asker, const std::string &client) const {
    const std::string key = keyOf(asker, client);
    std::lock_guard lock(state_->mutex);
    if (key.empty())
        return state_->all;
    const auto it = state_->byClient.find(key);
    return it == state_->byClient.end() ? 0 : it->second;
}

}  // namespace sv::dev
