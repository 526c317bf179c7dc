/*
 * Passes audio through one named processor while other threads change its settings. Control calls
 * edit settings_ under the lock and publish a clone through an atomic pointer. Each process() call
 * first runs pickUp(), which takes over what was published, then renders with active_. Ownership
 * moves with each pointer exchange: whoever gets a non-null pointer must free it or hand it on,
 * and the render side hands its old processors to retired_ for the control side to delete.
 */
#include "Effect.h"

#include "CPP_Effect.h"
#include "Chorus.h"
#include "Echo.h"
#include "Flanger.h"
#include "Reverb.h"

namespace {

// The index is a position in effectNames(), so the cases here and the list there must keep the
// same order; otherwise a name would create another effect.
std::unique_ptr<CPP_Effect> makeProcessor(int index) {
    switch (index) {
    case 0: return std::make_unique<Reverb>();
    case 1: return std::make_unique<Echo>();
    case 2: return std::make_unique<Chorus>();
    case 3: return std::make_unique<Flanger>();
    default: return nullptr;
    }
}

const std::vector<std::string> &effectNames() {
    static const std::vector<std::string> names = {Reverb::kName, Echo::kName, Chorus::kName, Flanger::kName};
    return names;
}

}  // namespace

Effect::Effect() = default;

Effect::~Effect() {
    // Whatever is still pending was never picked up and belongs to nobody else, so it is freed
    // here along with the active and retired processors.
    delete pendingProcessor_.exchange(nullptr);
    delete pendingSettings_.exchange(nullptr);
    delete active_;
    for (auto &r : retired_) delete r.exchange(nullptr);
}

std::vector<std::string> Effect::getAllEffectNames() { return effectNames(); }

std::shared_ptr<Effect> Effect::createWithEffectName(const std::string &name, double frameRate) {
    auto wrapper = std::make_shared<Effect>();
    const auto &names = effectNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            std::unique_ptr<CPP_Effect> p = makeProcessor(int(i));
            p->sampleRate = frameRate;
            // The rate has to be set before update(), which derives its lengths from it, and both
            // come before setEffect() clones the processor for the render side.
            p->update();
            wrapper->setEffect(std::move(p));
            break;
        }
    }
    return wrapper;
}

void Effect::setEffect(std::unique_ptr<CPP_Effect> processor) {
    std::lock_guard<std::mutex> lock(controlLock_);
    collectLocked();
    settings_ = std::move(processor);
    CPP_Effect *copy = settings_ ? settings_->clone().release() : nullptr;
    // Settings still waiting belong to the previous processor. They go before the new one is
    // published, or pickUp() would apply them on top of it.
    delete pendingSettings_.exchange(nullptr);
    if (!copy) {
        // No processor: the render side keeps running its old one until it is replaced; a
        // wrapper without a processor is only made empty, never emptied later.
        return;
    }
    // A non-null result is an earlier copy the render side never took, so it can be deleted here.
    delete pendingProcessor_.exchange(copy);
}

bool Effect::hasProcessor() const {
    std::lock_guard<std::mutex> lock(controlLock_);
    return settings_ != nullptr;
}

std::string Effect::getClassName() const {
    std::lock_guard<std::mutex> lock(controlLock_);
    return settings_ ? settings_->className() : std::string();
}

void Effect::retire(CPP_Effect *old) {
    if (!old) return;
    for (auto &slot : retired_) {
        CPP_Effect *expected = nullptr;
        // The exchange succeeds only on an empty slot, so a processor still waiting to be freed is
        // not overwritten.
        if (slot.compare_exchange_strong(expected, old)) return;
    }
    // Not reachable: the control side empties the list before every publication, and each
    // publication retires at most one processor. Keeping it alive is safer than freeing here.
}

void Effect::collectLocked() {
    for (auto &slot : retired_) delete slot.exchange(nullptr);
}

void Effect::publishSettingsLocked() {
    if (!settings_) return;
    collectLocked();
    CPP_Effect *copy = settings_->clone().release();
    // A copy the render side never picked up is dropped: it only ever reads the newest.
    delete pendingSettings_.exchange(copy);
}

void Effect::pickUp() {
    // The processor is taken before the settings: after setEffect() and then setParam(), both may
    // be waiting, and the settings are the newer of the two.
    if (CPP_Effect *p = pendingProcessor_.exchange(nullptr, std::memory_order_acq_rel)) {
        retire(active_);
        active_ = p;
    }
    if (CPP_Effect *s = pendingSettings_.exchange(nullptr, std::memory_order_acq_rel)) {
        // When the running processor adopts the values, the copy has served its purpose and is
        // retired. Otherwise the copy itself takes over and the old processor is retired.
        if (active_ && active_->adoptSettings(*s)) {
            retire(s);
        } else {
            retire(active_);
            active_ = s;
        }
    }
    // Comes after the pick-up so that it clears the processor about to run. The exchange also
    // merges several requests made since the last block into one reset.
    if (resetRequested_.exchange(false, std::memory_order_acq_rel) && active_) active_->reset();
}

void Effect::process(std::int32_t *inL, std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                     std::uint32_t frames) {
    pickUp();
    // Without a processor the output arrays are left untouched, so an in-place call passes the
    // input through.
    if (active_) active_->processStereo(inL, inR, outL, outR, frames, 1);
}

void Effect::process(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames) {
    pickUp();
    if (active_) active_->processMono(in, outL, outR, frames, 1, 1);
}

void Effect::update() {
    std::lock_guard<std::mutex> lock(controlLock_);
    if (!settings_) return;
    settings_->update();
    publishSettingsLocked();
}

void Effect::reset() {
    std::lock_guard<std::mutex> lock(controlLock_);
    if (settings_) settings_->reset();
    // Only a flag is raised, because active_ may be in use on the render thread; pickUp() does the
    // reset there.
    resetRequested_.store(true, std::memory_order_release);
}

EffectParam Effect::getParam(const std::string &name) const {
    std::lock_guard<std::mutex> lock(controlLock_);
    EffectParam p;
    if (settings_) p.setCep(settings_->getParam(name.c_str()));
    return p;
}

void Effect::setParam(const std::string &name, const EffectParam *param) {
    std::lock_guard<std::mutex> lock(controlLock_);
    if (!settings_) return;
    settings_->setParam(name.c_str(), param ? param->cep() : effectParamZero());
    publishSettingsLocked();
}

void Effect::setParam(const std::vector<std::pair<std::string, EffectParam>> &params) {
    std::lock_guard<std::mutex> lock(controlLock_);
    if (!settings_) return;
    // The whole list goes out in a single publication, so the render side does not see it half
    // applied.
    for (const auto &kv : params) settings_->setParam(kv.first.c_str(), kv.second.cep());
    settings_->update();
    publishSettingsLocked();
}
