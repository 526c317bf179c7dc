#include "FileStreamShares.h"

#include <mutex>
#include <unordered_map>

namespace sv::dev {

namespace {

std::string keyOf(FileStreamShares::Asker asker, const std::string &client) {
    switch (asker) {
    case FileStreamShares::Asker::Account:
        return "account " + client;
    case FileStreamShares::Asker::Stranger:
        return "stranger " + client;
    case FileStreamShares::Asker::Anybody:
        break;
    }
    return std::string();
}

}  // namespace

struct FileStreamShares::State {
    std::mutex mutex;
    int all = 0;
    int strangers = 0;
    std::unordered_map<std::string, int> byClient;

    void giveBack(const std::string &key, bool stranger) {
        std::lock_guard lock(mutex);
        --all;
        if (stranger)
            --strangers;
        if (!key.empty()) {
            auto it = byClient.find(key);
            if (it != byClient.end() && --it->second <= 0)
                byClient.erase(it);
        }
    }
};

// One place taken; it keeps the counts it goes back to (not the shares, which may go first).
struct FileStreamShares::Place {
    Place(std::shared_ptr<State> s, std::string k, bool str) : state(std::move(s)), key(std::move(k)), stranger(str) {}
    ~Place() { state->giveBack(key, stranger); }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    const std::shared_ptr<State> state;
    const std::string key;
    const bool stranger;
};

FileStreamShares::FileStreamShares(Limits limits) : limits_(limits), state_(std::make_shared<State>()) {}

FileStreamShares::~FileStreamShares() = default;

std::shared_ptr<void> FileStreamShares::take(Asker asker, const std::string &client) {
    const bool stranger = asker == Asker::Stranger;
    const std::string key = keyOf(asker, client);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->all >= limits_.all)
            return nullptr;
        if (stranger && state_->strangers >= limits_.strangers)
            return nullptr;
        if (!key.empty()) {
            const auto it = state_->byClient.find(key);
            const int own = it == state_->byClient.end() ? 0 : it->second;
            if (own >= (stranger ? limits_.perStranger : limits_.perClient))
                return nullptr;
        }
        ++state_->all;
        if (stranger)
            ++state_->strangers;
        if (!key.empty())
            ++state_->byClient[key];
    }
    return std::make_shared<Place>(state_, key, stranger);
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
