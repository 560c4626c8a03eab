#pragma once
// Qt's own texts in Chinese: the buttons of message boxes and button boxes ("确定", "取消"), the
// file and folder choosers ("打开", "查找范围:"), the context menus of text fields, and those of the
// web views. They come from Qt's zh_CN translations (Debian qt6-translations-l10n).

class QCoreApplication;

namespace kalimo::ui {

// Installs Qt's zh_CN translations into `app` (once per application). False when they are not
// installed: Qt then keeps its English texts.
bool installQtTranslations(QCoreApplication& app);

}  // namespace kalimo::ui
