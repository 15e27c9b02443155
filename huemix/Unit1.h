// SPDX-License-Identifier: MIT
// Unit1: Form1, the one window of huemix. Three vertical track bars set the red,
// green and blue levels; the swatch shows the mixed colour and each level is shown in
// hexadecimal and in decimal below its bar.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class QEvent;
class QLabel;
class QLineEdit;
class QSlider;

// A colour laid out as $00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

// The three levels, 128 from start-up, each set by its track bar's change handler.
extern std::uint8_t RedLevel;
extern std::uint8_t GreenLevel;
extern std::uint8_t BlueLevel;
// BlueLevel * 65536 + GreenLevel * 256 + RedLevel, written by each change handler just
// before it fills the swatch.
extern TColor MixedColor;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The window with its initial settings (every thumb at 128, "80" and "128" in the boxes);
  // FormCreate runs last, so the window opens consistent.
  explicit TForm1(QWidget* parent = nullptr);

  // Each control has its designer name as its object name too.
  QLabel* Image1;
  QSlider* TrackBar1;
  QSlider* TrackBar2;
  QSlider* TrackBar3;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLabel* Label1;
  QLabel* Label2;

  void FormCreate();
  // A track bar reports a change at every movement and again when the movement ends.
  void TrackBar1Change();
  void TrackBar2Change();
  void TrackBar3Change();

  // The swatch image that Image1 shows, 129 x 167 pixels, 24 bits a pixel.
  const QImage& Swatch() const { return swatch_; }

 protected:
  // Gives the track bars the platform's keys and the report at the end of a movement.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChangeLevel(const QSlider* bar, std::uint8_t& level, QLineEdit* hexBox, QLineEdit* decBox);
  void ReportChange(const QObject* bar);
  void FillSwatch(TColor color);

  QImage swatch_;
};
