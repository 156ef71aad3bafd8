#pragma once
// The constant game table and the engine's own Japanese texts.
//
// Texts are written here as UTF-8 and turned into Shift-JIS once, on first use,
// by Sj(); the compiler's execution character set is never relied on.
#include <string>

// Shift-JIS form of a UTF-8 literal, converted once and cached for the process.
const std::string& Sj(const char* utf8Literal);

namespace game {

constexpr const char* kTitleUtf8 = "ソラメルカ";
inline const std::string& Title() { return Sj(kTitleUtf8); }

constexpr const char* kWindowClass = "GAMECLASS";
constexpr const char* kMutexName = "KEVA10";
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr const char* kSettingsFile = "Novel.ini";
constexpr const char* kCrashLogFile = "ZRLog.txt";
// The registry value of the install folder, and the vendor folder that holds
// the registry stand-in's file.
constexpr const char* kRegistryKey = "SOFTWARE\\corvane";
constexpr const char* kRegistryValue = "InstPath";
constexpr const char* kRegistryFolder = "corvane";

// The six data sources, in creation order, with their default extensions.
enum DataSource { DATA = 0, MGD = 1, MSD = 2, SE = 3, BGM = 4, VOICE = 5, kDataSourceCount = 6 };
struct DataSourceEntry {
    const char* name;
    const char* extension;
};
constexpr DataSourceEntry kDataSources[kDataSourceCount] = {
    {"DATA", ".DAT"}, {"MGD", ".MGD"}, {"MSD", ".MSD"}, {"SE", ".OGG"}, {"BGM", ".OGG"}, {"VOICE", ".OGG"},
};

// The three system sound effects (cancel, decide, cursor): empty in this game.
constexpr const char* kSystemSE[3] = {"", "", ""};

}  // namespace game

// Message texts (UTF-8; pass through Sj() before formatting into engine text).
namespace msg {
constexpr const char* kErrorRead = "読み込みエラー\nOBJECT:%s\nFILE:%s";
constexpr const char* kErrorWrite = "書き込みエラー\nOBJECT:%s\nFILE:%s";
constexpr const char* kErrorMemory = "メモリエラー\nOBJECT:%s\nNAME:%s";
constexpr const char* kErrorETC = "エラー\nOBJECT:%s\nNAME:%s";
constexpr const char* kQuitQuestion = "終了しますか？";
constexpr const char* kFileJoinFailed = "MainWindow:FileJoin\n連結ファイル %s を読み込めません。";
constexpr const char* kUnexpectedError = "予期せぬエラーが発生しました。\nエラーログを出力しました。\n%sZRLog.txt";
}  // namespace msg
