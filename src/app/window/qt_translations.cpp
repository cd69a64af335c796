#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace dravnik::app {

void installUkrainianQtTexts(QCoreApplication& application)
{
    const QLocale ukrainian(QLocale::Ukrainian, QLocale::Ukraine);
    QLocale::setDefault(ukrainian);
    auto* translator = new QTranslator(&application);
    if (!translator->load(ukrainian, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        std::fputs("dravnik: Qt's Ukrainian texts are missing (package qt6-translations-l10n); "
                   "file dialogs and standard buttons speak English\n",
                   stderr);
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace dravnik::app
