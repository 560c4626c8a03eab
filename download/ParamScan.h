#pragma once
// The vendor's parameter page: recognising it, finding its markers and deciding what each one
// does. Pure functions over the page's address, title and HTML; UpdateCheck applies the decisions.
//
// A marker is a name followed at once by `="` (any letter case: the web engine writes attribute
// names in lower case); its value runs to the closing quote and its fields are cut at commas,
// leading blanks dropped. The whole document is scanned once and each marker is taken from its
// first occurrence only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

struct ParamMarkers {
    std::optional<std::vector<std::string>> defaultParam;  // fields of each marker found
    std::optional<std::vector<std::string>> currentVer;
    std::optional<std::vector<std::string>> newNavigatePage;
    std::optional<std::vector<std::string>> webInfo;       // "kalimo_WebInfo"
};

ParamMarkers scanParameterPage(std::string_view html);

// The page is the vendor's: a non-empty final address under the web base (so a captive portal or
// a redirect elsewhere never counts, whatever its title) and a title containing "Kalimo".
bool recognisedParameterPage(std::string_view finalUrl, std::string_view title, std::string_view webBase);

enum class VersionCompare { Malformed, NotNewer, Newer };
// Only the first two numbers count, one digit each ("d.d.d.d…"); anything else is malformed.
VersionCompare compareVersion(std::string_view pageVersion, std::string_view programVersion);

// A pop-up offered by the page, after its fields were checked.
struct WebInfoOffer {
    std::string address;
    int width = 0;
    int height = 0;
    int placement = 0;
    int number = 0;
    // The pop-up role's argument: the five fields and two commas.
    std::string argument() const;
};
// Fields 1–5 of "kalimo_WebInfo": an http/https address without any role switch in it (it is
// passed on a command line), sizes of 1–10000, a positive message number. Nothing (and `why`) for
// anything else.
std::optional<WebInfoOffer> checkWebInfo(const std::vector<std::string>& fields, std::string* why = nullptr);

// True when `text` holds one of the command-line switches of the roles.
bool containsRoleSwitch(std::string_view text);

// What the page asks for, in the order of the markers; the scan stops after a newer version.
struct ParamDecisions {
    enum class DefaultParam { Untouched, Enable, Remove };
    DefaultParam defaultParam = DefaultParam::Untouched;
    bool updateRequired = false;           // open the update dialog
    std::optional<std::string> navigatePage;
    std::optional<WebInfoOffer> webInfo;   // start this pop-up
    std::vector<std::string> lines;        // one line per marker, for the log and the tool
};
ParamDecisions decideParameters(const ParamMarkers& markers, std::string_view programVersion, int shownWebInfo);

}  // namespace kalimo
