// SPDX-License-Identifier: MIT
// The program list window FormM: the listing, the file commands, the run command and the
// picture commands, and the current program file's name and changed state, which the
// commands share.
#pragma once

#include <QMainWindow>

#include "file_dialog.h"
#include "list_edit.h"
#include "snapshot.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class TFormA;
class TFormE;
class TFormG;
namespace vyr {
class TTextListing;
}

class TFormM : public QMainWindow {
  Q_OBJECT

 public:
  TFormM();
  ~TFormM() override;
  // The windows the commands work on, created after this one.
  void UseWindows(TFormG& formG, TFormE& formE, TFormA& formA);

  // The path of the current program file, the name overwrite save writes to.
  QString ProgramFileName;
  // Whether the list's text changed since start-up or the last open or save.
  bool ProgramChanged = false;

  TListEdit* Memo1;
  QFrame* Panel1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QLabel* Label1;
  QLineEdit* Mmln;

  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* N1;
  QAction* Save2;
  QAction* Save1;
  QAction* N2;
  QAction* N4;
  QMenu* imgsave;
  QAction* BMP;
  QAction* JPG;
  QAction* N6;
  QMenu* Help1;
  QAction* N3;
  QAction* Help2;

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;
  TFileDialog SaveDialog2;
  TFileDialog SaveDialog3;

  // The handlers; each may throw TVyrError, which the connection hands to the failure handler.
  void FormCreate();
  void FormClose();
  void N1Click();
  void Save2Click();
  void Save1Click();
  void N2Click();
  void Memo1Change();
  void Memo1Click();
  void Memo1KeyUp();
  void N4Click();
  void BMPClick();
  void JPGClick();
  void N6Click();
  void N3Click();
  void Help2Click();

  // Opens the program file at the path, as the open command does with the path its dialog
  // returns: the open dialog keeps the path as after a choice in it, also when the file then
  // cannot be opened, and the list, the names and the file-name box follow the file. Throws
  // TVyrError when the file cannot be read or does not fit the list; the list and the names
  // are then as they were.
  void OpenProgramFile(const QString& path);

  // Keeps a copy of the listing in the recovery folder when it holds unsaved changes, as it
  // is about to be thrown away; once for each state of the text. A copy that cannot be kept
  // is reported on standard error and stops nothing.
  void KeepListingForRecovery() noexcept;

  // The snapshot of the listing while it has unsaved changes, which a crash leaves behind as
  // a recovery copy; a save, or a recovery copy of the same changes, removes it.
  TSnapshotKeeper snapshots;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, void (TFormM::*handler)());
  void WriteListingBack(const vyr::TTextListing& listing);
  void SetPictureDialogNames(const QString& programFile);

  TFormG* formG_ = nullptr;
  TFormE* formE_ = nullptr;
  TFormA* formA_ = nullptr;
  // A copy of the listing as it is now is in the recovery folder.
  bool recoveryKept_ = false;
};
