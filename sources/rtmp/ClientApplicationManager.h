// The registered applications; owns them from registration until Shutdown.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class BaseClientApplication;

class ClientApplicationManager {
public:
    // False when the name is taken (the caller keeps the application).
    static bool RegisterApplication(BaseClientApplication *application);
    static void UnRegisterApplication(BaseClientApplication *application);
    static BaseClientApplication *FindAppByName(const std::string &name);
    static BaseClientApplication *GetDefaultApplication();
    static const std::map<uint32_t, BaseClientApplication *> &GetAllApplications();
    static void Shutdown(); // deletes every application
};
