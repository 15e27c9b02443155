// SPDX-License-Identifier: MIT
#include "desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "japanese.h"
#include "recovery.h"

namespace {

// Null while the real desktop is in use.
TDesktop* replacement = nullptr;

}  // namespace

// The real desktop is made on the first call and lives to the end of the program, so lastFolder_
// carries over from one dialog to the next.
TDesktop& TDesktop::Current() {
  static TRealDesktop real;
  return replacement != nullptr ? *replacement : real;
}

// Only the pointer is kept, so the object must outlive its use until it is replaced or nullptr is
// passed.
void TDesktop::Replace(TDesktop* desktop) { replacement = desktop; }

// The recovery folder comes as bytes and is decoded as a local file name; the examples folder is
// fixed when the program is built.
QStringList FileDialogFolders() {
  return {QFile::decodeName(QByteArray::fromStdString(vyr::RecoveryFolder())),
          QStringLiteral(VYR_DATA_DIR "/examples")};
}

// The places given keep their order, and the folders follow them in the order listed.
QList<QUrl> SidebarPlaces(QList<QUrl> places, const QStringList& folders) {
  for (const QString& folder : folders) {
    // A folder not made yet (no copy kept so far) is left out rather than made here.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) places.append(QUrl::fromLocalFile(folder));
  }
  return places;
}

std::optional<QString> TRealDesktop::ChooseFile(QWidget* owner, TFileDialogMode mode, const QString& filter,
                                                const QString& fileName) {
  const bool open = mode == TFileDialogMode::fdOpen;
  QFileDialog dialog(owner, open ? QStringLiteral("開く") : QStringLiteral("名前を付けて保存"));
  // Labels and a proxy model take effect only on Qt's own dialog, so the native one is not used.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // No question before a file is replaced, and no check that a file to open exists: the
  // commands decide what a name means.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setNameFilter(filter);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
  dialog.setLabelText(QFileDialog::Accept, open ? QStringLiteral("開く") : QStringLiteral("保存"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
  UseJapaneseFileList(dialog);
  dialog.setSidebarUrls(SidebarPlaces(dialog.sidebarUrls(), FileDialogFolders()));

  const QFileInfo offered(fileName);
  // A name with a folder, such as "progs/a.txt", opens in that folder; a bare name opens in the
  // last folder chosen, or the current folder before any choice.
  if (fileName.contains(QLatin1Char('/'))) {
    dialog.setDirectory(offered.absolutePath());
  } else {
    dialog.setDirectory(lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_);
  }
  dialog.selectFile(offered.fileName());

  // On a cancel, lastFolder_ stays as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  lastFolder_ = QFileInfo(chosen).absolutePath();
  return chosen;
}

// The box is modal and exec blocks until it is closed.
void TRealDesktop::ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, owner);
  box.exec();
}

// The result of openUrl is dropped, so a document that cannot be opened goes unreported.
void TRealDesktop::OpenDocument(const QUrl& url) { QDesktopServices::openUrl(url); }
