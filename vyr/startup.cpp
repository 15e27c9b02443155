// SPDX-License-Identifier: MIT
#include "startup.h"

#include <QAction>
#include <QDir>

#include "desktop.h"

namespace {

// The desktop in use, except that the next open dialog is answered with one path without
// being shown.
class TChosenFileDesktop : public TDesktop {
 public:
  TChosenFileDesktop(TDesktop& next, QString path) : next_(next), path_(std::move(path)) {}

  std::optional<QString> ChooseFile(QWidget* owner, TFileDialogMode mode, const QString& filter,
                                    const QString& fileName) override {
    if (answered_ || mode != TFileDialogMode::fdOpen) return next_.ChooseFile(owner, mode, filter, fileName);
    answered_ = true;
    return path_;
  }
  void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text) override {
    next_.ShowMessage(owner, icon, text);
  }
  void OpenDocument(const QUrl& url) override { next_.OpenDocument(url); }

 private:
  TDesktop& next_;
  const QString path_;
  bool answered_ = false;
};

}  // namespace

// The members are made in the order they are declared; the graphics window shows itself as
// it is made.
TWindows::TWindows() { FormM.UseWindows(FormG, FormE, FormA); }

void TWindows::ShowMain() {
  FormM.show();
  FormM.raise();
  FormM.activateWindow();
}

void TWindows::OpenAtStart(const QString& file) {
  TDesktop& previous = TDesktop::Current();
  TChosenFileDesktop chosen(previous, QDir::cleanPath(QDir::current().absoluteFilePath(file)));
  TDesktop::Replace(&chosen);
  // The command runs through its own failure handler: a file that cannot be read shows the
  // open command's message and the program goes on.
  FormM.N1->trigger();
  TDesktop::Replace(&previous);
}
