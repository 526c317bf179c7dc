#pragma once
// A screen-side owner of a song list for the tests: answers paging as told and records what the
// list asked of it.

#include "KBaseViewController.h"
#include "KSongTableOwner.h"

#include <QObject>
#include <QPointer>

struct ListOwner : QObject, KSongTableOwner {
    QPointer<KBaseViewController> screen;
    bool more = true;
    int asked = 0;
    int blank = -1;
    explicit ListOwner(KBaseViewController *s) : screen(s) {}
    bool needMore(ui::TableView *) override { return more; }
    void doMore(ui::TableView *) override { ++asked; }
    ui::ViewController *viewController() override { return screen; }
    void showBlankView(int which) override { blank = which; }
};
