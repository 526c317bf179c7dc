#include "EngineSession.h"

#include "EngineLog.h"
#include "Paths.h"

#include <filesystem>

std::string EngineSession::getURL(int type, const std::string &file) const {
    std::filesystem::path dir;
    switch (type) {
    case 1: dir = std::filesystem::path(fnd::paths::caches().toStdString()) / "Session" / "lyrics"; break;
    case 3: dir = std::filesystem::path(fnd::paths::caches().toStdString()) / "Session" / "records"; break;
    case 4: dir = std::filesystem::path(fnd::paths::documents().toStdString()) / "Session" / "mixers"; break;
    default: dir = std::filesystem::path(fnd::paths::caches().toStdString()) / "Session"; break;
    }
    // Something else where the folder belongs (a user's file) is never deleted to make room: the
    // answer is empty and the recording or mix fails with its open error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        engine::engineLog("EngineSession: %s is not a folder, nothing is written there", dir.string().c_str());
        return std::string();
    }
    return (dir / file).string();
}
