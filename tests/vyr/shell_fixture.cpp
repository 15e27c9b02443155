// SPDX-License-Identifier: MIT
#include "shell_fixture.h"

#include <QFile>
#include <QTextCursor>

#include "list_edit.h"

std::optional<QString> TFakeDesktop::ChooseFile(QWidget*, TFileDialogMode mode, const QString& filter,
                                                const QString& fileName) {
  // Every question is recorded, answered or not. With the script empty, unexpectedQuestion is set
  // and the call acts as a cancel, so a dialog that a test did not expect does not block.
  questions.push_back({mode, filter, fileName});
  if (answers.empty()) {
    unexpectedQuestion = true;
    return std::nullopt;
  }
  // An empty optional in the script means cancel. It is popped like any answer, so later dialogs
  // get the entries that follow it.
  const bool cancelled = !answers.front().has_value();
  const QString path = answers.front().value_or(QString());
  answers.pop_front();
  if (cancelled) return std::nullopt;
  return path;
}

void TFakeDesktop::ShowMessage(QWidget*, QMessageBox::Icon icon, const QString& text) {
  messages.push_back({icon, text});
}

// The current directory and XDG_STATE_HOME are saved, then pointed at the session's temporary
// folders. The fake desktop is installed before the windows are built, so their startup already
// uses it.
TSession::TSession() : previousDir_(QDir::currentPath()), previousState_(qgetenv("XDG_STATE_HOME")) {
  QDir::setCurrent(dir_.path());
  qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
  TDesktop::Replace(&desktop);
  windows = std::make_unique<TWindows>();
  windows->ShowMain();
}

TSession::~TSession() {
  // The windows go first, while the fake desktop is still installed. XDG_STATE_HOME is unset again
  // when it was unset before, rather than being left empty.
  windows.reset();
  TDesktop::Replace(nullptr);
  QDir::setCurrent(previousDir_);
  if (previousState_.isNull()) {
    qunsetenv("XDG_STATE_HOME");
  } else {
    qputenv("XDG_STATE_HOME", previousState_);
  }
}

QStringList TSession::RecoveryCopies() const {
  return QDir(RecoveryFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void TSession::Type(const QString& text) {
  // Select all, then insert, replaces the whole text as an editor edit, unlike SetListing.
  M().Memo1->selectAll();
  M().Memo1->insertPlainText(text);
}

QString TSession::MemoText() const { return windows->FormM.Memo1->toPlainText(); }

std::string ReadBytes(const QString& path) {
  QFile file(path);
  // A marker string instead of an error, so a comparison of file contents fails visibly.
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
