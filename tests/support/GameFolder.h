#pragma once
// A generated game folder mounted as the main window mounts an install
// folder: its MGD, MSD and DATA sources and the sprite cache over MGD, handed
// to the test services.
#include <string>

#include "graphics/CSpriteCache.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestServices.h"

namespace keva_test {

inline void MountGameFolder(TestServices& services, const std::string& root, CFileJoin& mgd, CFileJoin& msd,
                            CFileJoin& data, CSpriteCache& cache)
{
    const std::string base = root + "/";
    mgd.Initialize(base.c_str(), "MGD", ".MGD");
    msd.Initialize(base.c_str(), "MSD", ".MSD");
    data.Initialize(base.c_str(), "DATA", ".DAT");
    cache.Initialize(&mgd);
    services.mpFileJoin[game::MGD] = &mgd;
    services.mpFileJoin[game::MSD] = &msd;
    services.mpFileJoin[game::DATA] = &data;
    services.mpSpriteCache = &cache;
}

}  // namespace keva_test
