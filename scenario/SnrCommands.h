/*
 * Ties the numeric command ids to their names and gives each a constant for code that compares
 * ids. One table serves both lookups, which scan it from the front and stop at the first match.
 * The constants repeat the table's ids by hand, so a new command has to be entered in both places.
 * Id 0 is kept out of the table and therefore has no name here.
 */
#pragma once
// The command ids of compiled scenario files and their names, shared by the
// interpreter and the scenario assembler. Names are those the interpreter shows
// in its messages.
#include <cstdint>
#include <cstring>

namespace snr {

// The id has the width of the u16 that starts each command in the stream.
struct CommandName {
    uint16_t id;
    const char* name;
};

// Command 0 is a definition row (group, row id, values), not a scenario command.
constexpr uint16_t kCmdDefine = 0;

// Ids and names must each be unique, because a later duplicate would never be found. The ids have
// gaps, such as 10 to 100, so an id cannot serve as an index.
constexpr CommandName kCommands[] = {
    {1, "LPT"},          {2, "LS"},            {3, "JP"},           {4, "ONJP"},           {5, "MOV"},
    {6, "IF"},           {7, "ATIMES"},        {8, "AWAIT"},        {9, "RANDOM"},         {10, "CMPSTR"},
    {100, "IMREAD"},     {101, "IMFREE"},      {102, "LYIMAGE"},    {103, "LYPOS"},        {104, "LYSIZE"},
    {105, "LYCOLOR"},    {106, "LYBLEND"},     {107, "LYANTI"},     {108, "LYACTION"},     {109, "LYCAMSTATE"},
    {110, "OVERLAP"},    {111, "CAMMOVE"},     {112, "CURSOR"},     {113, "MOVIE"},        {200, "BGMLIST"},
    {201, "BGMPLAY"},    {202, "BGMSTOP"},     {203, "BGMWAIT"},    {204, "VOICELIST"},    {205, "VOICEPLAY"},
    {206, "VOICESTOP"},  {207, "VOICEWAIT"},   {208, "SEPLAY"},     {209, "SESTOP"},       {210, "SEWAIT"},
    {211, "SEREAD"},     {212, "SEFREE"},      {1000, "MSG"},       {1001, "MWO"},         {1002, "MWC"},
    {1003, "SELECT"},    {1004, "CHKSCEXEC"},  {1005, "SUBTITLE"},  {1006, "SETCGFLAG"},   {1007, "SETSCENEFLAG"},
    {1008, "SETMESSKIP"}, {1009, "SELITEM"},   {2000, "MESFTSIZE"}, {2001, "MESFTCOLOR"},  {2002, "MESFTBLOD"},
    {2003, "MESFTSHADOW"}, {2004, "MESTXAREA"}, {2005, "MESTXKINSOKU"}, {2006, "MESTXDOWN"}, {2007, "MESNAME"},
    {2008, "MESVPLAY"},  {2009, "MESVSTOP"},   {2010, "MESRUN"},    {2011, "BLOGSAVEBEGIN"}, {2012, "BLOGSAVEEND"},
    {2013, "SELMAKE"},   {2014, "SELRUN"},     {2015, "ACTMAKE"},   {2016, "ACTFREE"},     {2017, "ACTPLAY"},
    {2018, "ACTSTOP"},   {2019, "SCREENACT"},  {2020, "SAVESAM"},   {2021, "FACE"},        {2040, "MOVIEPAUSE"},
    {2041, "MOVIERATE"}, {2042, "MOVIELOOP"},  {10000, "END"},
};

// Every value is written out, so adding a command does not renumber the others; compiled files
// store these numbers.
enum : uint16_t {
    kCmdLPT = 1, kCmdLS = 2, kCmdJP = 3, kCmdONJP = 4, kCmdMOV = 5, kCmdIF = 6, kCmdATIMES = 7, kCmdAWAIT = 8,
    kCmdRANDOM = 9, kCmdCMPSTR = 10,
    kCmdIMREAD = 100, kCmdIMFREE = 101, kCmdLYIMAGE = 102, kCmdLYPOS = 103, kCmdLYSIZE = 104, kCmdLYCOLOR = 105,
    kCmdLYBLEND = 106, kCmdLYANTI = 107, kCmdLYACTION = 108, kCmdLYCAMSTATE = 109, kCmdOVERLAP = 110,
    kCmdCAMMOVE = 111, kCmdCURSOR = 112, kCmdMOVIE = 113,
    kCmdBGMLIST = 200, kCmdBGMPLAY = 201, kCmdBGMSTOP = 202, kCmdBGMWAIT = 203, kCmdVOICELIST = 204,
    kCmdVOICEPLAY = 205, kCmdVOICESTOP = 206, kCmdVOICEWAIT = 207, kCmdSEPLAY = 208, kCmdSESTOP = 209,
    kCmdSEWAIT = 210, kCmdSEREAD = 211, kCmdSEFREE = 212,
    kCmdMSG = 1000, kCmdMWO = 1001, kCmdMWC = 1002, kCmdSELECT = 1003, kCmdCHKSCEXEC = 1004, kCmdSUBTITLE = 1005,
    kCmdSETCGFLAG = 1006, kCmdSETSCENEFLAG = 1007, kCmdSETMESSKIP = 1008, kCmdSELITEM = 1009,
    kCmdMESFTSIZE = 2000, kCmdMESFTCOLOR = 2001, kCmdMESFTBLOD = 2002, kCmdMESFTSHADOW = 2003,
    kCmdMESTXAREA = 2004, kCmdMESTXKINSOKU = 2005, kCmdMESTXDOWN = 2006, kCmdMESNAME = 2007,
    kCmdMESVPLAY = 2008, kCmdMESVSTOP = 2009, kCmdMESRUN = 2010, kCmdBLOGSAVEBEGIN = 2011,
    kCmdBLOGSAVEEND = 2012, kCmdSELMAKE = 2013, kCmdSELRUN = 2014, kCmdACTMAKE = 2015, kCmdACTFREE = 2016,
    kCmdACTPLAY = 2017, kCmdACTSTOP = 2018, kCmdSCREENACT = 2019, kCmdSAVESAM = 2020, kCmdFACE = 2021,
    kCmdMOVIEPAUSE = 2040, kCmdMOVIERATE = 2041, kCmdMOVIELOOP = 2042, kCmdEND = 10000,
};

// Name of a command id, or null for an id without a command.
inline const char* CommandNameOf(uint16_t id)
{
    // Id 202 yields "BGMSTOP", while 11 falls in a gap and yields null.
    for (const auto& c : kCommands)
        if (c.id == id) return c.name;
    // Reached for 0 as well, so test the result before printing it.
    return nullptr;
}

// Id of a command name (upper case as in the table); false when unknown.
inline bool CommandIdOf(const char* name, uint16_t* id)
{
    // The comparison is exact: "JP" stores 3, but "jp" is not found. The name must not be null,
    // since strcmp reads it.
    for (const auto& c : kCommands)
        if (std::strcmp(c.name, name) == 0) {
            *id = c.id;
            return true;
        }
    // *id is left untouched here, so use it only after a true result.
    return false;
}

}  // namespace snr
