#pragma once
// The command line decides which role this process plays. Pure functions: no files, no locks.

#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

enum class Role {
    Main,             // the desktop application (hidden when `hidden` is set)
    MusicCheck,       // tries one MP3 file for the album maker and the playlist
    AppManage,        // application-manager popup
    DownloadManager,  // download task list with its workers
    AppFlat,          // entertainment-channel window
    WebInfo,          // web-info popup
};

// Names of the single-instance guards.
inline constexpr const char* kMainMutex = "KALIMO_ACTIVE";
inline constexpr const char* kDownloadMutex = "KALIMO_DOWNLOAD_ACTIVE";
inline constexpr const char* kAppFlatMutex = "KALIMO_APPFLAT_ACTIVE";
inline constexpr const char* kWebInfoMutex = "KALIMO_WEBINFO_ACTIVE";

struct RoleRequest {
    Role role = Role::Main;
    bool hidden = false;        // main role started by the autostart entry ("-Hide")
    std::string commandLine;    // with every double quote removed
    std::string modeText;       // field 2 of the command line, '.' and '*' read as ','
    std::string argument;       // what the role is given (see dispatchRole)
    std::string mutexName;      // single-instance guard; empty for roles without one
    std::string checkPath;      // MusicCheck: the MP3 file ('*' in it read as ',')
    int checkNumber = 0;        // MusicCheck: 0 when absent
};

// Chooses the role. The first switch found in the mode text, in this order, decides:
// "-MusicCheck", "-AppManage", "-DLFile", "-AppFlat", "-WebInfo", "-Hide"; anything else is the
// main role shown.
RoleRequest dispatchRole(std::string commandLine);

// Builds the command line the dispatch reads from the executable path and argv[1..].
//
// The launcher of the auxiliary roles passes everything after the executable as one argument in
// the form the grammar expects: `kalimo " ,-MusicCheck,/music/a.mp3,2"` or `kalimo ",-Hide"`. When
// the first argument (after blanks) begins with a comma, the arguments are joined with blanks and
// follow the executable path after a blank, exactly as one command line would carry them.
//
// Otherwise the arguments are written naturally, one field each: `kalimo -Hide`, `kalimo
// -MusicCheck /music/a.mp3 2`; they are joined with commas after " ,". A comma inside an argument
// still separates fields (write '*' for a comma in an MP3 path), and a web role takes its argument
// in the same argument as the switch: `kalimo "-WebInfo http://host/p,400,400,0,1,,"`.
// Commas in the executable path are written as '*' so that they cannot shift the fields.
std::string commandLineFromArgs(std::string_view executable, const std::vector<std::string>& args);

}  // namespace kalimo
