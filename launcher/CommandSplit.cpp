#include "launcher/CommandSplit.h"

namespace kalimo::launcher {

namespace {

struct Word {
    std::string text;
    bool quoted = false;  // some part was quoted: field codes are not spread over arguments
};

std::optional<std::vector<Word>> splitWords(std::string_view text) {
    std::vector<Word> words;
    Word current;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(std::move(current));
            current = {};
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (++i >= text.size()) return std::nullopt;
            current.text += text[i];
        } else if (c == '"') {
            current.quoted = true;
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '`' || text[i + 1] == '$' || text[i + 1] == '\\'))
                    ++i;
                current.text += text[i];
            }
        } else if (c == '\'') {
            current.quoted = true;
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            current.text += text.substr(i + 1, close - i - 1);
            i = close;
        } else {
            current.text += c;
        }
    }
    if (inWord) words.push_back(std::move(current));
    return words;
}

}  // namespace

std::optional<std::vector<std::string>> splitCommandLine(std::string_view text) {
    auto words = splitWords(text);
    if (!words) return std::nullopt;
    std::vector<std::string> args;
    for (auto& word : *words) args.push_back(std::move(word.text));
    return args;
}

std::string unescapeDesktopValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += value[i]; break;  // left for the quoting rules
        }
    }
    return out;
}

std::optional<std::vector<std::string>> parseExec(std::string_view exec, const ExecContext& context) {
    auto words = splitWords(unescapeDesktopValue(exec));
    if (!words) return std::nullopt;
    std::vector<std::string> args;
    for (const Word& word : *words) {
        const std::string& w = word.text;
        if (!word.quoted && (w == "%F" || w == "%U")) {
            args.insert(args.end(), context.files.begin(), context.files.end());
            continue;
        }
        if (!word.quoted && w == "%i") {
            if (!context.icon.empty()) {
                args.push_back("--icon");
                args.push_back(context.icon);
            }
            continue;
        }
        std::string out;
        bool dropWhenEmpty = false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] != '%' || i + 1 == w.size()) {
                out += w[i];
                continue;
            }
            switch (w[++i]) {
            case '%': out += '%'; break;
            case 'f': case 'u': case 'F': case 'U':
                if (!context.files.empty()) out += context.files.front();
                dropWhenEmpty = true;
                break;
            case 'c': out += context.name; break;
            case 'k': out += context.entryFile; break;
            case 'i': out += context.icon; dropWhenEmpty = true; break;
            default: dropWhenEmpty = true; break;  // deprecated or unknown codes expand to nothing
            }
        }
        if (out.empty() && dropWhenEmpty) continue;
        args.push_back(std::move(out));
    }
    if (args.empty() || args.front().empty()) return std::nullopt;
    return args;
}

}  // namespace kalimo::launcher
