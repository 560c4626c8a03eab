#pragma once
// kalimo-tool dialog NAME [ARGS]: opens one real window alone, so that a person or a script can
// try it. Each window registers itself with KALIMO_TOOL_DIALOG in its own file of app/tool.

#include <string>
#include <vector>

namespace kalimo::tool {

// Called once the program context (program folder, Data folders) and the QApplication exist.
// Shows the window and returns the exit status, usually QApplication::exec()'s.
using DialogFn = int (*)(const std::vector<std::string>& args);

struct DialogRegistration {
    DialogRegistration(const char* name, const char* usage, DialogFn fn);
};

}  // namespace kalimo::tool

#define KALIMO_TOOL_DIALOG_CAT2(a, b) a##b
#define KALIMO_TOOL_DIALOG_CAT(a, b) KALIMO_TOOL_DIALOG_CAT2(a, b)
#define KALIMO_TOOL_DIALOG(name, usage, fn) \
    static const ::kalimo::tool::DialogRegistration KALIMO_TOOL_DIALOG_CAT(kalimoToolDialog_, __LINE__){name, usage, fn}
