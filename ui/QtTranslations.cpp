#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kalimo::ui {

bool installQtTranslations(QCoreApplication& app) {
    // Marks the application so that a second call adds nothing.
    static constexpr const char* kInstalled = "kalimoQtTranslations";
    if (app.property(kInstalled).isValid()) return app.property(kInstalled).toBool();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    for (const char* catalog : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalog), folder) && app.installTranslator(translator)) {
            if (QLatin1String(catalog) == QLatin1String("qtbase_zh_CN")) base = true;
        } else {
            delete translator;
        }
    }
    app.setProperty(kInstalled, base);
    return base;
}

}  // namespace kalimo::ui
