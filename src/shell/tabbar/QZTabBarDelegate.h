/*
 * Tells its implementer which tab was touched, by index.
 */
#pragma once

class QZTabBar;

class QZTabBarDelegate {
public:
    virtual ~QZTabBarDelegate() = default;
    virtual void tabBarDidSelectTabAtIndex(QZTabBar *tabBar, int index) = 0;
};
