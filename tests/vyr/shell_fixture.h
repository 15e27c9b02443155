// SPDX-License-Identifier: MIT
// What the tests of the shell share: a desktop that answers the modal questions from a
// script, and a session of the four windows in a folder of its own.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "startup.h"

class TFakeDesktop : public TDesktop {
 public:
  struct TQuestion {
    TFileDialogMode mode;
    QString filter;
    QString fileName;
  };
  struct TMessage {
    QMessageBox::Icon icon;
    QString text;
  };

  // The answers to the next file dialogs, in order: a path, or nothing for a cancel.
  std::deque<std::optional<QString>> answers;
  std::vector<TQuestion> questions;
  std::vector<TMessage> messages;
  std::vector<QUrl> opened;
  // A dialog was shown that the test gave no answer for.
  bool unexpectedQuestion = false;

  std::optional<QString> ChooseFile(QWidget*, TFileDialogMode mode, const QString& filter,
                                    const QString& fileName) override;
  void ShowMessage(QWidget*, QMessageBox::Icon icon, const QString& text) override;
  void OpenDocument(const QUrl& url) override { opened.push_back(url); }
};

// The four windows as the program starts them, with the current directory in a fresh
// temporary folder, the user's state folder (where recovery copies go) in another, and the
// fake desktop in place; all put back when it ends.
class TSession {
 public:
  TSession();
  ~TSession();

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Replaces the list's text as typing would (it counts as a change).
  void Type(const QString& text);
  QString MemoText() const;
  // The folder of recovery copies, and the names of the files in it, sorted.
  QString RecoveryFolder() const { return state_.filePath("vyr/recovered"); }
  QStringList RecoveryCopies() const;
  QString StateFolder() const { return state_.path(); }

  TFakeDesktop desktop;
  std::unique_ptr<TWindows> windows;
  TFormM& M() { return windows->FormM; }
  TFormG& G() { return windows->FormG; }
  TFormE& E() { return windows->FormE; }
  TFormA& A() { return windows->FormA; }

 private:
  QTemporaryDir dir_;
  QTemporaryDir state_;
  QString previousDir_;
  QByteArray previousState_;
};

std::string ReadBytes(const QString& path);
void WriteBytes(const QString& path, const std::string& bytes);
// A message as the shell's message box shows it, with the full stop it adds.
inline QString Shown(const std::string& message) { return QString::fromStdString(message) + "."; }
