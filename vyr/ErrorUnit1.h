// SPDX-License-Identifier: MIT
// The error window FormE: holds the numbered line a failed run leaves.
#pragma once

#include <QWidget>

#include "lang.h"

class QPlainTextEdit;
class QPushButton;

class TFormE : public QWidget, public vyr::TErrorWindowOps {
  Q_OBJECT

 public:
  TFormE();

  void Clear() override;
  // The line comes as code page 932 bytes and is shown decoded.
  void Add(std::string_view line) override;
  void Show() override;
  void Hide() override;

  void Button1Click();

  QPlainTextEdit* Memo1;
  QPushButton* Button1;
};
