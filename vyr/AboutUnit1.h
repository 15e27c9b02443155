// SPDX-License-Identifier: MIT
// The about box FormA.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TFormA : public QWidget {
  Q_OBJECT

 public:
  TFormA();

  void BitBtn1Click();

  QPushButton* BitBtn1;
  QLabel* Label2;

 protected:
  void showEvent(QShowEvent* event) override;
};
