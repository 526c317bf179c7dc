#pragma once
// Registers this area's screens with the shell's screen factory.

#include "Value.h"

#include <memory>

class Song;

class StudioScreens {
public:
    StudioScreens() = delete;
    static void registerAll();
    // The accompaniment a navigation helper hands over (a song record, or only {"bzid"}).
    static std::shared_ptr<Song> songFromSetup(const fnd::Value &song);
};
