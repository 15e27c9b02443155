// SPDX-License-Identifier: MIT
#include "japanese.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The columns of the dialog's file list that Qt writes in the system's language.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// The dialog's own list, with its sizes and dates written in the program's language.
class TJapaneseFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr ||
        (index.column() != kSizeColumn && index.column() != kDateColumn)) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex file = mapToSource(index);
    if (index.column() == kSizeColumn) {
      // A folder shows no size, as in the dialog's own list.
      if (files->isDir(file)) return QIdentityProxyModel::data(index, role);
      return QLocale().formattedDataSize(files->size(file));
    }
    return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
  }
};

}  // namespace

void UseJapaneseQtTexts(QCoreApplication& application) {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // Lives as long as the application that uses it.
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

void UseJapaneseFileList(QFileDialog& dialog) { dialog.setProxyModel(new TJapaneseFileList(&dialog)); }
