#include "AccountScreens.h"

#include "ScreenFactory.h"
#include "LoginViewController.h"
#include "VerificationViewController.h"
#include "RegisterViewController.h"
#include "SettingsViewController.h"
#include "LoginSonvelaViewController.h"

void AccountScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("LoginViewController"), [](const fnd::Value &) -> KBaseViewController * { return new LoginViewController; });
    ScreenFactory::registerScreen(QStringLiteral("VerificationViewController"), [](const fnd::Value &) -> KBaseViewController * { return new VerificationViewController; });
    ScreenFactory::registerScreen(QStringLiteral("RegisterViewController"), [](const fnd::Value &) -> KBaseViewController * { return new RegisterViewController; });
    ScreenFactory::registerScreen(QStringLiteral("SettingsViewController"), [](const fnd::Value &) -> KBaseViewController * { return new SettingsViewController; });
    ScreenFactory::registerScreen(QStringLiteral("LoginSonvelaViewController"), [](const fnd::Value &) -> KBaseViewController * { return new LoginSonvelaViewController; });
}
