#include "download/ParamScan.h"

#include "core/IniDocument.h"
#include "download/FileFetch.h"

#include <algorithm>
#include <cctype>

namespace kalimo {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(text[i + k]) == lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The serialiser writes '&' in attribute values as "&amp;" (and quotes as "&quot;").
std::string decodeEntities(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (s.substr(i, 5) == "&amp;") { out += '&'; i += 4; continue; }
            if (s.substr(i, 6) == "&quot;") { out += '"'; i += 5; continue; }
            if (s.substr(i, 4) == "&lt;") { out += '<'; i += 3; continue; }
            if (s.substr(i, 4) == "&gt;") { out += '>'; i += 3; continue; }
        }
        out += s[i];
    }
    return out;
}

std::optional<std::vector<std::string>> markerFields(std::string_view html, std::string_view name) {
    std::string needle = std::string(name) + "=\"";
    std::size_t at = findNoCase(html, needle);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + needle.size();
    std::size_t end = html.find('"', start);
    std::string value = decodeEntities(html.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        std::size_t comma = value.find(',', pos);
        std::string field = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        std::size_t lead = field.find_first_not_of(" \t");
        fields.push_back(lead == std::string::npos ? std::string() : field.substr(lead));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

std::string field(const std::vector<std::string>& fields, std::size_t n) {
    return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string();
}

bool wholeNumber(std::string_view s, long lo, long hi, int& out) {
    s = trimIni(s);
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    long v = std::stol(std::string(s));
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Scheme and host compare without letter case, the path exactly.
std::string normalisedPrefix(std::string_view url) {
    std::string out(url);
    std::size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    std::size_t pathStart = out.find('/', scheme + 3);
    std::size_t hostEnd = pathStart == std::string::npos ? out.size() : pathStart;
    std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(hostEnd), out.begin(), lower);
    return out;
}

}  // namespace

ParamMarkers scanParameterPage(std::string_view html) {
    ParamMarkers m;
    m.defaultParam = markerFields(html, "DefaultParam");
    m.currentVer = markerFields(html, "CurrentVer");
    m.newNavigatePage = markerFields(html, "NewNavigatePage");
    m.webInfo = markerFields(html, "kalimo_WebInfo");
    return m;
}

bool recognisedParameterPage(std::string_view finalUrl, std::string_view title, std::string_view webBase) {
    if (finalUrl.empty() || webBase.empty()) return false;
    if (title.find("Kalimo") == std::string_view::npos) return false;
    std::string url = normalisedPrefix(finalUrl);
    std::string base = normalisedPrefix(webBase);
    if (url.compare(0, base.size(), base) != 0) return false;
    // No way back out of the base through the path.
    return url.find("/../", base.size() > 0 ? base.size() - 1 : 0) == std::string::npos;
}

VersionCompare compareVersion(std::string_view page, std::string_view program) {
    auto wellFormed = [](std::string_view v) {
        if (v.size() < 7) return false;
        for (std::size_t i = 0; i < 7; ++i) {
            bool dotPlace = i % 2 == 1;
            if (dotPlace ? v[i] != '.' : !std::isdigit(static_cast<unsigned char>(v[i]))) return false;
        }
        return true;
    };
    if (!wellFormed(page) || !wellFormed(program)) return VersionCompare::Malformed;
    if (page[0] > program[0] || (page[0] == program[0] && page[2] > program[2])) return VersionCompare::Newer;
    return VersionCompare::NotNewer;
}

bool containsRoleSwitch(std::string_view text) {
    for (const char* sw : {"-MusicCheck", "-AppManage", "-DLFile", "-AppFlat", "-WebInfo", "-Hide"})
        if (findNoCase(text, sw) != std::string_view::npos) return true;
    return false;
}

std::string WebInfoOffer::argument() const {
    return address + "," + std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(placement) + "," +
           std::to_string(number) + ",,";
}

std::optional<WebInfoOffer> checkWebInfo(const std::vector<std::string>& fields, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<WebInfoOffer> {
        if (why) *why = reason;
        return std::nullopt;
    };
    WebInfoOffer offer;
    offer.address = std::string(trimIni(field(fields, 1)));
    if (!downloadableAddress(offer.address)) return refuse("address is not http or https");
    for (unsigned char c : offer.address)
        if (c <= ' ' || c == 0x7f || c == '"') return refuse("address holds blanks or control characters");
    if (containsRoleSwitch(offer.address)) return refuse("address holds a role switch");
    if (!wholeNumber(field(fields, 2), 1, 10000, offer.width) || !wholeNumber(field(fields, 3), 1, 10000, offer.height))
        return refuse("bad size");
    if (!wholeNumber(field(fields, 4), 0, 1000000, offer.placement)) offer.placement = 0;
    if (!wholeNumber(field(fields, 5), 1, 1000000000, offer.number)) return refuse("no positive message number");
    return offer;
}

ParamDecisions decideParameters(const ParamMarkers& m, std::string_view programVersion, int shownWebInfo) {
    ParamDecisions d;
    if (m.defaultParam) {
        std::string v = field(*m.defaultParam, 1);
        d.defaultParam = v == "1" ? ParamDecisions::DefaultParam::Enable : ParamDecisions::DefaultParam::Remove;
        d.lines.push_back("DefaultParam " + v + ": " + (v == "1" ? "extra tabs shown" : "key removed"));
    }
    if (m.currentVer) {
        std::string v = field(*m.currentVer, 1);
        switch (compareVersion(v, programVersion)) {
            case VersionCompare::Malformed: d.lines.push_back("CurrentVer " + v + ": malformed, ignored"); break;
            case VersionCompare::NotNewer: d.lines.push_back("CurrentVer " + v + ": not newer"); break;
            case VersionCompare::Newer:
                d.updateRequired = true;
                d.lines.push_back("CurrentVer " + v + ": newer, update dialog");
                return d;
        }
    }
    if (m.newNavigatePage) {
        d.navigatePage = field(*m.newNavigatePage, 1);
        d.lines.push_back("NewNavigatePage " + *d.navigatePage + ": kept");
    }
    if (m.webInfo) {
        std::string why;
        auto offer = checkWebInfo(*m.webInfo, &why);
        if (!offer) {
            d.lines.push_back("kalimo_WebInfo: refused, " + why);
        } else if (offer->number == shownWebInfo) {
            d.lines.push_back("kalimo_WebInfo " + std::to_string(offer->number) + ": already shown");
        } else {
            d.lines.push_back("kalimo_WebInfo " + std::to_string(offer->number) + ": pop-up " + offer->argument());
            d.webInfo = std::move(offer);
        }
    }
    return d;
}

}  // namespace kalimo
