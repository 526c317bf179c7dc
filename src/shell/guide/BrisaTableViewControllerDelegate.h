#pragma once
// Told when the guide pager is to close (the screen base removes it).

class BrisaTableViewControllerDelegate {
public:
    virtual ~BrisaTableViewControllerDelegate() = default;
    virtual void brisaTableViewCloseButton() {}
};
