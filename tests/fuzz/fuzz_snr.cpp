// Fuzz target: the compiled scenario reader's check of a file, then a walk of
// every command's parameters through each accessor, every label and load point,
// and every definition-row lookup.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scenario/CSnrBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int32_t vars[kSnrValCount];
    static char strs[kSnrStrSlots][64];
    CSnrBuffer reader;
    reader.Initialize();
    reader.SetValList(vars);
    for (int i = 0; i < kSnrStrSlots; ++i) reader.SetStrList(i, strs[i]);
    if (!reader.ReadMemory("FUZZ", data, size)) return 0;
    for (int guard = 0; !reader.IsFinish() && guard < 100000; ++guard) {
        (void)reader.GetCmdID();
        int n = reader.GetNumParam();
        const uint8_t* p = reader.GetParam();
        for (int i = 0; i <= n; ++i) {
            (void)reader.IsStringParam(p);
            (void)reader.GetValueParam(p);
            (void)reader.GetStringParam(p);
            // Addresses inside a parameter are refused, not read out of bounds.
            (void)reader.GetValueParam(p + 1);
            (void)reader.GetStringParam(p + 2);
            p = reader.NextParam(p);
        }
        reader.NextCommand();
    }
    for (uint32_t i = 0; i < reader.GetLabelCount() && i < 1000; ++i) {
        reader.JumpToLabel(int(i));
        (void)reader.GetNumParam();
    }
    for (int t = 0; t < kSnrLoadPointTables; ++t)
        for (uint32_t i = 0; i < reader.GetLoadPointCount(t) && i < 100; ++i) reader.JumpToLoadPoint(t, int(i));
    int32_t a = 0, b = 0;
    uint8_t c = 0;
    char text[16];
    reader.SeekBegin(0);
    while (reader.GetSetupParam(1, 2, "NBSn", &a, &c, text, &b)) reader.NextCommand();
    return 0;
}
