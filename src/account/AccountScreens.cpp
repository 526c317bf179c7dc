/*
 * Passes the eight account view controllers to ScreenFactory by type, with the includes supplying
 * their definitions; a further account screen needs both its include and its own line in
 * registerAll, and no screen object is created in this function itself.
 */
#include "AccountScreens.h"

#include "ScreenFactory.h"
#include "LoginViewController.h"
#include "VerificationViewController.h"
#include "RegisterViewController.h"
#include "SettingsViewController.h"
#include "LoginSonvelaViewController.h"
#include "AccountBoundViewController.h"
#include "Register2ViewController.h"
#include "UserModifyViewController.h"

void AccountScreens::registerAll() {
    ScreenFactory::registerScreen<LoginViewController>();
    ScreenFactory::registerScreen<VerificationViewController>();
    ScreenFactory::registerScreen<RegisterViewController>();
    ScreenFactory::registerScreen<SettingsViewController>();
    ScreenFactory::registerScreen<LoginSonvelaViewController>();
    ScreenFactory::registerScreen<Register2ViewController>();
    ScreenFactory::registerScreen<AccountBoundViewController>();
    ScreenFactory::registerScreen<UserModifyViewController>();
}
