#include "launcher/ShortcutRecord.h"

#include "core/CommandLine.h"
#include "core/ConfigStore.h"
#include "core/IniDocument.h"

#include <algorithm>

namespace kalimo::launcher {

namespace {

std::string encodeCommas(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), ',', '*');
    return out;
}

}  // namespace

ShortcutRecord parseShortcut(std::string_view stored) {
    ShortcutRecord r;
    r.name = commandField(stored, 1, "*");
    r.command = commandField(stored, 2, "*");
    r.mode = leadingInt(commandField(stored, 3, ""));
    r.iconSource = leadingInt(commandField(stored, 4, ""));
    r.iconX = leadingInt(commandField(stored, 5, ""));
    r.iconY = leadingInt(commandField(stored, 6, ""));
    return r;
}

std::string formatUserShortcut(std::string_view name, std::string_view path) {
    return encodeCommas(name) + "," + encodeCommas(path) + ",0,0,0,0";
}

std::string formatShortcut(const ShortcutRecord& r) {
    return encodeCommas(r.name) + "," + encodeCommas(r.command) + "," + std::to_string(r.mode) + "," +
           std::to_string(r.iconSource) + "," + std::to_string(r.iconX) + "," + std::to_string(r.iconY) + ",";
}

const ShortcutSection& sectionFor(int number) {
    return number == 1 ? kSystemSection : number == 2 ? kUserSection : kDocumentSection;
}

std::vector<std::string> readSectionTexts(const IniDocument& doc, const ShortcutSection& section) {
    const int count = std::clamp(leadingInt(doc.get(section.name, "COUNT").value_or("0")), 0, section.capacity);
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) texts.push_back(doc.get(section.name, "T_" + std::to_string(i)).value_or(""));
    return texts;
}

std::vector<std::string> readSectionTexts(const ConfigStore& config, const ShortcutSection& section) {
    return readSectionTexts(config.load(), section);
}

void writeSectionInto(IniDocument& doc, const ShortcutSection& section, const std::vector<std::string>& texts) {
    const int n = std::min<int>(int(texts.size()), section.capacity);
    for (int i = 1; i <= n; ++i) doc.set(section.name, "T_" + std::to_string(i), texts[std::size_t(i - 1)]);
    doc.set(section.name, "COUNT", std::to_string(n));
    for (int i = n + 1; i <= section.capacity; ++i) doc.remove(section.name, "T_" + std::to_string(i));
}

bool writeSection(ConfigStore& config, const ShortcutSection& section, const std::vector<std::string>& texts) {
    return config.update([&](IniDocument& doc) { writeSectionInto(doc, section, texts); });
}

void markFirstStart(ConfigStore& config) {
    config.update([](IniDocument& doc) {
        // Only on the very first start: a list that exists was built (or emptied) by the user.
        if (!doc.get(kUserSection.name, "COUNT") && !doc.get(kUserSection.name, "REFRESH") &&
            !doc.get(kDocumentSection.name, "COUNT"))
            doc.set(kUserSection.name, "REFRESH", "1");
    });
}

bool refreshRequested(const ConfigStore& config) { return config.readInt(kUserSection.name, "REFRESH", 0) == 1; }

}  // namespace kalimo::launcher
