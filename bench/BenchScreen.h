#pragma once
// What a game screen's benchmark runs on: services with a scratch MGD folder
// (the sprite cache over it), the dirty-region manager, the game state and an
// input poller; message boxes recorded. Frame runs one whole frame of a screen
// as the screen flow runs it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/GameConst.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CInput.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "tests/support/TestServices.h"

struct BenchScreenServices {
    // The scratch folder is named after `name`; its MGD folder is made here and
    // read once the pictures are in (Open).
    explicit BenchScreenServices(const std::string& name)
    {
        fakes.Use(boxes);
        root = std::filesystem::temp_directory_path() /
               ("keva10-bench-" + name + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(root / "MGD");
    }
    ~BenchScreenServices()
    {
        cache.Release();
        InstallServices(nullptr);
        fakes.Restore();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // The data source, the cache and the services, once the pictures are written.
    void Open()
    {
        mgdSource.Initialize((root.string() + "/").c_str(), "MGD", ".MGD");
        cache.Initialize(&mgdSource);
        dirty.Initialize();
        services.mpFileJoin[game::MGD] = &mgdSource;
        services.mpSpriteCache = &cache;
        services.mpSaveData = &save;
        services.mpInput = &input;
        services.mpDirtyRgn = &dirty;
    }
    // One frame: Move, `change` where a decided control's handler would act,
    // the focus, Update, the dirty region and Draw into the present image.
    template <class Change>
    void Frame(CDIBBaseScreen& screen, Change change)
    {
        dirty.Flip();
        screen.Move(30);
        change();
        screen.UpdateForcus();
        screen.Update();
        dirty.MakeRgnData();
        screen.Draw(dirty.mpImage);
    }

    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    keva_test::TestServices services;
    std::filesystem::path root;
    CFileJoin mgdSource;
    CSpriteCache cache;
    CDIBDirtyRgn dirty;
    CSaveData save;
    CInput input;
};
