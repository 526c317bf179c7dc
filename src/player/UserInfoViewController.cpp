#include "UserInfoViewController.h"

#include "WeiBo.h"

UserInfoViewController::UserInfoViewController(QObject *parent) : KBaseViewController(parent) {}

UserInfoViewController::~UserInfoViewController() = default;

void UserInfoViewController::setWeibo(WeiBo *weibo) { weibo_ = weibo; }

WeiBo *UserInfoViewController::weibo() const { return weibo_.data(); }

void UserInfoViewController::refresh() {}
