#include "EngineSession.h"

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
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) std::filesystem::remove(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return (dir / file).string();
}
