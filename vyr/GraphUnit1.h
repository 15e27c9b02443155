// SPDX-License-Identifier: MIT
// The graphics window FormG: shows the picture that runs draw. It never draws itself: the
// primitives draw on the picture's surface, and the window shows a copy of it.
#pragma once

#include <QWidget>

#include "lang.h"

class QLabel;

class TFormG : public QWidget, public vyr::TGraphicsWindowOps {
  Q_OBJECT

 public:
  // Shows the window once it is made.
  TFormG();

  // The picture of Image1: made, white, at its first use, and kept until the program ends.
  vyr::TPicture Picture;
  // Shows the picture as it is now; until it is made the white background shows.
  void ShowPicture();

  bool IsVisible() const override;
  void Show() override;

  QLabel* Image1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The device pixel ratio of the picture Image1 shows, 0 until it shows one.
  qreal shownRatio_ = 0;
};
