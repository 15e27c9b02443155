// SPDX-License-Identifier: MIT
// The program's one default failure handler. Every handler of the shell runs through
// Guarded, so that no exception crosses a frame of Qt: a failure skips the rest of its
// command, shows its message and the program goes on.
#pragma once

#include <QString>
#include <exception>

class QWidget;

// The text of the message box: the message with "." appended when its last character
// sorts above ".", as every Japanese message does.
QString FailureText(const QString& message);

// Shows the message with the error icon and one OK button, captioned with the title.
void ShowFailure(QWidget* owner, const QString& message);

// Runs the action; a failure is shown and reported as false.
template <typename Action>
bool Guarded(QWidget* owner, Action&& action) noexcept {
  QString message;
  try {
    action();
    return true;
  } catch (const std::exception& failure) {
    message = QString::fromUtf8(failure.what());
  } catch (...) {
    message = QStringLiteral("予期しないエラー");
  }
  try {
    ShowFailure(owner, message);
  } catch (...) {
    // Not even the message box could be made (memory is exhausted): the program goes on.
  }
  return false;
}
