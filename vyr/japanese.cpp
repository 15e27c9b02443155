#include "japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void UseJapaneseQtTexts(QCoreApplication& application) {
  // Lives as long as the application that uses it.
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}
