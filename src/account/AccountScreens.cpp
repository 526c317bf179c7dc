#include "AccountScreens.h"

#include "ScreenFactory.h"
#include "LoginViewController.h"
#include "VerificationViewController.h"
#include "RegisterViewController.h"
#include "SettingsViewController.h"
#include "LoginSonvelaViewController.h"

void AccountScreens::registerAll() {
    ScreenFactory::registerScreen<LoginViewController>();
    ScreenFactory::registerScreen<VerificationViewController>();
    ScreenFactory::registerScreen<RegisterViewController>();
    ScreenFactory::registerScreen<SettingsViewController>();
    ScreenFactory::registerScreen<LoginSonvelaViewController>();
}
