// SPDX-License-Identifier: MIT
#include "failure.h"

#include "desktop.h"

// "abc" becomes "abc.", while "abc." and a message ending in ")" stay as they are.
QString FailureText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowFailure(QWidget* owner, const QString& message) {
  TDesktop::Current().ShowMessage(owner, QMessageBox::Critical, FailureText(message));
}
