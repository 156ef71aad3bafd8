// The save slots of the game screens over the game state's save files.
#include "game/SaveSlots.h"

#include <concepts>

#include "core/Services.h"
#include "core/Trace.h"
#include "scenario/CSaveData.h"

namespace {

// Whether the game state has its save-file functions. They come with the save
// files; until then every slot operation answers false. (Once they are there
// for good, this test and its branches can go.)
template <class S>
constexpr bool kHasSaveFiles = requires(S& s, char* text) {
    { s.SaveGame(int32_t{}) } -> std::convertible_to<bool>;
    { s.LoadGame(int32_t{}) } -> std::convertible_to<bool>;
    { S::GetSubTitle(int32_t{}, text, nullptr, nullptr) } -> std::convertible_to<bool>;
};

template <class S>
bool GameSave(int32_t slot)
{
    if constexpr (kHasSaveFiles<S>) {
        S* s = GetServices().GetSaveData();
        return s && s->SaveGame(slot);
    } else {
        (void)slot;
        return false;
    }
}

template <class S>
bool GameLoad(int32_t slot)
{
    if constexpr (kHasSaveFiles<S>) {
        S* s = GetServices().GetSaveData();
        return s && s->LoadGame(slot);
    } else {
        (void)slot;
        return false;
    }
}

template <class S>
bool GameReadable(int32_t slot)
{
    if constexpr (kHasSaveFiles<S>) {
        char text[kSaveNameSize] = {};
        return S::GetSubTitle(slot, text, nullptr, nullptr);
    } else {
        (void)slot;
        return false;
    }
}

SaveSlotOps DefaultOps() { return {GameSave<CSaveData>, GameLoad<CSaveData>, GameReadable<CSaveData>}; }

}  // namespace

SaveSlotOps& GetSaveSlotOps()
{
    static SaveSlotOps ops = DefaultOps();
    return ops;
}

void ResetSaveSlotOps() { GetSaveSlotOps() = DefaultOps(); }

bool HaveSaveFiles() { return kHasSaveFiles<CSaveData>; }

bool SaveSlot(int32_t slot)
{
    TRACE("SaveSlot");
    const SaveSlotOps& ops = GetSaveSlotOps();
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
