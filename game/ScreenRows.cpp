// The one loader of the screens' definition rows.
#include "game/ScreenRows.h"

#include <vector>

#include "core/Trace.h"
#include "scenario/CSnrBuffer.h"

namespace {

// The outputs of a row's letters over its destination; false when the letters
// are unknown or need more room than the destination has (a table fault: the
// row is then not read at all).
bool RowOutputs(const ScreenRow& row, std::vector<SnrSetupOut>& outs)
{
    outs.clear();
    if (!row.letters || !row.dest) return false;
    auto* base = static_cast<uint8_t*>(row.dest);
    size_t at = 0;
    for (const char* l = row.letters; *l; ++l) {
        switch (*l) {
        case 'N':
        case 'n':
            at = (at + alignof(int32_t) - 1) & ~(alignof(int32_t) - 1);
            if (at + sizeof(int32_t) > row.size) return false;
            outs.emplace_back(reinterpret_cast<int32_t*>(base + at));
            at += sizeof(int32_t);
            break;
        case 'B':
        case 'b':
            if (at + 1 > row.size) return false;
            outs.emplace_back(base + at);
            at += 1;
            break;
        case 'S':
        case 's': {
            if (at >= row.size) return false;
            const size_t capacity = row.textSize ? row.textSize : row.size - at;
            if (capacity > row.size - at) return false;
            outs.emplace_back(reinterpret_cast<char*>(base + at), capacity);
            at += capacity;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// One row looked up from the top of the file. The reader writes the values in
// order and stops at a missing value or one of the wrong kind, so what it did
// not write keeps its default.
void ReadRow(CSnrBuffer& reader, int32_t group, const ScreenRow& row, std::vector<SnrSetupOut>& outs)
{
    if (!RowOutputs(row, outs)) {
        TRACE("ScreenRows: a row of the table does not fit its destination");
        return;
    }
    reader.SeekBegin(0);
    reader.GetSetupParamList(group, row.row, row.letters, outs.data(), outs.size());
}

// Every jump row of a control, wherever it lies: each fills row k of the table.
void ReadJumpRows(CSnrBuffer& reader, int32_t group, int32_t rowId, CtrlLayout& ctrl)
{
    reader.SeekBegin(0);
    while (reader.GetSetupParam(group, rowId, "")) {
        // The cursor stays on the row found, so both reads below take this row.
        int32_t k = -1;
        reader.GetSetupParam(group, rowId, "N", &k);
        if (k >= 0 && k < kJumpRows) {
            int32_t* dirs = ctrl.nJump[k];
            int32_t again = 0;
            reader.GetSetupParam(group, rowId, "NNNNNN", &again, &dirs[JUMP_UP], &dirs[JUMP_DOWN], &dirs[JUMP_LEFT],
                                 &dirs[JUMP_RIGHT], &dirs[JUMP_TAB]);
        }
        reader.NextCommand();
    }
}

constexpr const char* kTenN = "NNNNNNNNNN";

}  // namespace

void ResetCtrlJump(CtrlLayout& layout)
{
    for (auto& row : layout.nJump)
        for (int32_t& v : row) v = 0;
    for (int32_t& v : layout.nJump[0]) v = -1;
}

void SetCtrlLayout(CtrlLayout& layout, int32_t hitNo, int32_t x, int32_t y, const int32_t* cells, int cellCount)
{
    layout.nHitNo = hitNo;
    layout.nX = x;
    layout.nY = y;
    for (int i = 0; i < kCtrlCellMax; ++i) layout.nCell[i] = (cells && i < cellCount) ? cells[i] : 0;
    ResetCtrlJump(layout);
}

void LoadScreenRows(CSnrBuffer& reader, const ScreenRowTable& table)
{
    TRACE("LoadScreenRows");
    std::vector<SnrSetupOut> outs;
    outs.reserve(16);
    for (size_t i = 0; i < table.rowCount; ++i) ReadRow(reader, table.group, table.rows[i], outs);
    const ScreenCtrlRows* c = table.ctrls;
    if (!c || !c->ctrls) return;
    for (int32_t i = 0; i < c->count; ++i) {
        CtrlLayout& ctrl = c->ctrls[i];
        const int cells = CtrlCellCount(c->kinds ? c->kinds[i] : CTRL_BUTTON);
        ReadRow(reader, table.group, {c->hitBase + i, "N", &ctrl.nHitNo, sizeof ctrl.nHitNo}, outs);
        ReadRow(reader, table.group, {c->posBase + i, "NN", &ctrl.nX, 2 * sizeof(int32_t)}, outs);
        ReadRow(reader, table.group, {c->cellBase + i, kTenN + (kCtrlCellMax - cells), ctrl.nCell, sizeof ctrl.nCell},
                outs);
        ReadJumpRows(reader, table.group, c->jumpBase + i, ctrl);
    }
}

bool ReadScreenRows(const ScreenRowTable& table)
{
    TRACE("ReadScreenRows");
    CSnrBuffer reader;
    reader.Initialize();
    if (!table.fileName || !reader.Read(table.fileName)) return false;
    LoadScreenRows(reader, table);
    return true;
}
