/*
 * Keeps a process-wide table of applications by id, plus a pointer to the default one, both in
 * function-local statics that are set up on first use. Registering hands over ownership,
 * unregistering only takes the entry out, and shutdown both removes and deletes.
 */
#include "ClientApplicationManager.h"

#include "BaseClientApplication.h"

namespace {
std::map<uint32_t, BaseClientApplication *> &apps() {
    static std::map<uint32_t, BaseClientApplication *> m;
    return m;
}
BaseClientApplication *&defaultApp() {
    static BaseClientApplication *d = nullptr;
    return d;
}
} // namespace

bool ClientApplicationManager::RegisterApplication(BaseClientApplication *application) {
    if (!application || apps().count(application->GetId()) || FindAppByName(application->GetName()))
        return false;
    apps()[application->GetId()] = application;
    // A default application registered later takes over from the earlier one, which stays in the
    // table.
    if (application->IsDefault())
        defaultApp() = application;
    return true;
}

void ClientApplicationManager::UnRegisterApplication(BaseClientApplication *application) {
    if (!application)
        return;
    apps().erase(application->GetId());
    if (defaultApp() == application)
        defaultApp() = nullptr;
}

BaseClientApplication *ClientApplicationManager::FindAppByName(const std::string &name) {
    for (auto &[id, app] : apps())
        if (app->GetName() == name)
            return app;
    return nullptr;
}

BaseClientApplication *ClientApplicationManager::GetDefaultApplication() { return defaultApp(); }

const std::map<uint32_t, BaseClientApplication *> &ClientApplicationManager::GetAllApplications() { return apps(); }

void ClientApplicationManager::Shutdown() {
    while (!apps().empty()) {
        BaseClientApplication *app = apps().begin()->second;
        // Taken out before the delete, so the loop makes progress and look-ups no longer return an
        // application being destroyed.
        UnRegisterApplication(app);
        delete app;
    }
}
