// The save slots of the game screens over the game state's save files.
#include "game/SaveSlots.h"

#include "core/Services.h"
#include "core/Trace.h"
#include "scenario/CSaveData.h"

namespace {

SaveSlotOps DefaultOps()
{
    // The save data is looked up inside each call rather than captured here, so the table can be
    // built before it exists; while it is null, saving and loading answer false.
    return {
        [](int32_t slot) {
            CSaveData* s = GetServices().GetSaveData();
            return s && s->SaveGame(slot);
        },
        [](int32_t slot) {
            CSaveData* s = GetServices().GetSaveData();
            return s && s->LoadGame(slot);
        },
        [](int32_t slot) {
            // The title text is thrown away; only whether GetSubTitle succeeds matters here.
            char text[kSaveNameSize] = {};
            return CSaveData::GetSubTitle(slot, text, nullptr, nullptr);
        },
    };
}

}  // namespace

SaveSlotOps& GetSaveSlotOps()
{
    static SaveSlotOps ops = DefaultOps();
    return ops;
}

void ResetSaveSlotOps() { GetSaveSlotOps() = DefaultOps(); }

bool SaveSlot(int32_t slot)
{
    TRACE("SaveSlot");
    const SaveSlotOps& ops = GetSaveSlotOps();
    // Calling an empty std::function would throw, so a cleared entry counts as a failed save.
    return ops.save && ops.save(slot);
}

bool LoadSlot(int32_t slot)
{
    TRACE("LoadSlot");
    const SaveSlotOps& ops = GetSaveSlotOps();
    return ops.load && ops.load(slot);
}

bool IsSlotReadable(int32_t slot)
{
    TRACE("IsSlotReadable");
    const SaveSlotOps& ops = GetSaveSlotOps();
    return ops.readable && ops.readable(slot);
}
