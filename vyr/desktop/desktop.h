// SPDX-License-Identifier: MIT
// What the shell asks of the desktop: the modal questions (file dialogs, message boxes) and
// opening a document with its handler. Everything goes through one replaceable object, so
// that a test answers the questions without a person and sees what would have been opened.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

// The application title: the caption of every message box of the program.
inline const QString kApplicationTitle = QStringLiteral("ＶＹＲ");

enum class TFileDialogMode { fdOpen, fdSave };

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // The full path the user chose, or nothing when the dialog was cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* owner, TFileDialogMode mode, const QString& filter,
                                            const QString& fileName) = 0;
  // A message box with one OK button, captioned with the application title; returns when
  // it is closed.
  virtual void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text) = 0;
  // Opens the document with the desktop's handler for its kind; failures are not reported.
  virtual void OpenDocument(const QUrl& url) = 0;

  // The desktop in use: the real one unless a test has put another in its place.
  static TDesktop& Current();
  // Puts a desktop in place (nullptr puts the real one back). The caller keeps ownership.
  static void Replace(TDesktop* desktop);
};

// The folders the file dialogs offer in their side bar after the usual places: the folder
// of recovery copies and the installed sample programs' folder.
QStringList FileDialogFolders();
// The side bar's places: those given, then each of the folders that exists as a folder.
QList<QUrl> SidebarPlaces(QList<QUrl> places, const QStringList& folders);

// The real desktop: Qt's own file dialog (drivable by keyboard on every platform), message
// boxes and the desktop services.
class TRealDesktop : public TDesktop {
 public:
  std::optional<QString> ChooseFile(QWidget* owner, TFileDialogMode mode, const QString& filter,
                                    const QString& fileName) override;
  void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text) override;
  void OpenDocument(const QUrl& url) override;

 private:
  // The folder of the last file chosen, where a dialog opens when its name has no folder,
  // as the system's own dialogs remember it.
  QString lastFolder_;
};
