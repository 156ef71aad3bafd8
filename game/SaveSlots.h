#pragma once
// The save slots as the game screens use them: the one place that reaches the
// game state's save files (CSaveData::SaveGame, LoadGame, GetSubTitle).
//
// The operations are replaceable as a whole (tests keep slots in memory); the
// defaults are the game state's own.
#include <cstdint>
#include <functional>

#include "scenario/CSaveData.h"  // kQuickSaveSlot

struct SaveSlotOps {
    // Writes the play into the slot; false when it could not be written (the
    // old file is kept).
    std::function<bool(int32_t slot)> save;
    // Reads the slot into the game state (variables, tables, music, the
    // scenario-state blob); false when it cannot be read.
    std::function<bool(int32_t slot)> load;
    // The slot holds a save that can be read.
    std::function<bool(int32_t slot)> readable;
};

// The operations in force (process-wide).
SaveSlotOps& GetSaveSlotOps();
// Back to the game state's own.
void ResetSaveSlotOps();

bool SaveSlot(int32_t slot);
bool LoadSlot(int32_t slot);
bool IsSlotReadable(int32_t slot);
