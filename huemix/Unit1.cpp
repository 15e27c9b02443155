// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QSlider>
#include <optional>
#include <utility>

std::uint8_t RedLevel = 128;
std::uint8_t GreenLevel = 128;
std::uint8_t BlueLevel = 128;
TColor MixedColor = 0x808080;

namespace {

// The face of every font of the window.
const QString kFontFace = QStringLiteral("ＭＳ Ｐゴシック");
// Qt tries a family's substitutes only when the family itself is not installed, so the
// first face wins wherever it is there.
const QString kFontSubstitute = QStringLiteral("IPAPGothic");

// The text colours of the boxes: red, dark green and blue.
constexpr TColor kRedText = 0x0000FF;
constexpr TColor kGreenText = 0x008000;
constexpr TColor kBlueText = 0xFF0000;

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QFont MixerFont(int pixels, bool bold = false) {
  QFont font(kFontFace);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int left) {
  auto* bar = new QSlider(Qt::Vertical, parent);
  bar->setObjectName(QLatin1String(name));
  bar->setGeometry(left, 16, 41, 97);
  bar->setRange(0, 255);
  // The minimum is at the top end. The wheel then follows the thumb's picture too: turning it
  // up moves the thumb up, towards 0.
  bar->setInvertedAppearance(true);
  bar->setInvertedControls(true);
  bar->setTickPosition(QSlider::TicksRight);
  bar->setTickInterval(1);
  bar->setSingleStep(1);
  bar->setPageStep(2);
  // Every step of a drag is a movement the change handler must see, not only the drop.
  bar->setTracking(true);
  bar->setValue(128);
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, TColor color, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(left, top, 33, 24);
  edit->setFont(MixerFont(16));
  // Qt keeps 2 pixels between the frame and the text on each side; with 1 of them on the
  // left and the cursor's on the right only, "128" in the wider digits of the stand-in face
  // still fits the 33 pixels.
  edit->setTextMargins(-1, 0, -3, 0);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, ToQColor(color));
  edit->setPalette(palette);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(left, top, width, 21);
  label->setFont(MixerFont(21, true));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The keys of a track bar and the step each takes: up and left towards the minimum at the top end, down and right
// towards the maximum. (Qt's own mapping for an inverted vertical slider turns left and right the other way.)
std::optional<QAbstractSlider::SliderAction> KeyAction(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left: return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down:
    case Qt::Key_Right: return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
    default: return std::nullopt;
  }
}

}  // namespace

// A plain top-level window with a caption and a close box only. The thin caption of a tool
// window is the window manager's to draw; on X11 a tool window is a utility window that
// taskbars leave out, so the mixer is a normal window that a taskbar lists.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      swatch_(129, 167, QImage::Format_RGB888) {
  // Stands in for the window's face where that is not installed.
  QFont::insertSubstitution(kFontFace, kFontSubstitute);

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Huemix"));
  // The name a taskbar shows for the window when it is minimised, the program's own name.
  setWindowIconText(QStringLiteral("huemix"));
  // Closing the one window ends the program.
  setAttribute(Qt::WA_QuitOnClose, true);
  move(192, 133);
  setFixedSize(289, 186);
  setFont(MixerFont(12));
  // The background stays Qt's window colour, the counterpart of the platform's button face.

  // The image is made, all white, at its first use: here, just before FormCreate fills it.
  swatch_.fill(Qt::white);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(10, 10, 129, 167);

  TrackBar1 = MakeTrackBar(this, "TrackBar1", 152);
  TrackBar2 = MakeTrackBar(this, "TrackBar2", 192);
  TrackBar3 = MakeTrackBar(this, "TrackBar3", 232);
  Edit1 = MakeEdit(this, "Edit1", 152, 120, kRedText, QStringLiteral("80"));
  Edit2 = MakeEdit(this, "Edit2", 192, 120, kGreenText, QStringLiteral("80"));
  Edit3 = MakeEdit(this, "Edit3", 232, 120, kBlueText, QStringLiteral("80"));
  Edit4 = MakeEdit(this, "Edit4", 152, 152, kRedText, QStringLiteral("128"));
  Edit5 = MakeEdit(this, "Edit5", 192, 152, kGreenText, QStringLiteral("128"));
  Edit6 = MakeEdit(this, "Edit6", 232, 152, kBlueText, QStringLiteral("128"));
  Label1 = MakeLabel(this, "Label1", 270, 120, 14, QStringLiteral("H"));
  Label2 = MakeLabel(this, "Label2", 270, 152, 15, QStringLiteral("D"));

  QWidget::setTabOrder(TrackBar1, Edit1);
  QWidget::setTabOrder(Edit1, TrackBar2);
  QWidget::setTabOrder(TrackBar2, Edit2);
  QWidget::setTabOrder(Edit2, TrackBar3);
  QWidget::setTabOrder(TrackBar3, Edit3);
  QWidget::setTabOrder(Edit3, Edit4);
  QWidget::setTabOrder(Edit4, Edit5);
  QWidget::setTabOrder(Edit5, Edit6);
  // No control is made active, so the first in the focus order takes the focus.
  TrackBar1->setFocus();

  // A movement changes the position (each drag step, key or click in the channel); the end of
  // a drag comes as sliderReleased, the end of a key or a channel click through eventFilter.
  // Both ends are reported although the position does not change then.
  const std::pair<QSlider*, void (TForm1::*)()> handlers[] = {
      {TrackBar1, &TForm1::TrackBar1Change},
      {TrackBar2, &TForm1::TrackBar2Change},
      {TrackBar3, &TForm1::TrackBar3Change},
  };
  for (const auto& [bar, change] : handlers) {
    connect(bar, &QSlider::valueChanged, this, change);
    connect(bar, &QSlider::sliderReleased, this, change);
    bar->installEventFilter(this);
  }

  FormCreate();
}

void TForm1::FormCreate() {
  RedLevel = 128;
  GreenLevel = 128;
  BlueLevel = 128;
  // MixedColor keeps naming the swatch's colour, also for a window made after another.
  MixedColor = TColor{BlueLevel} * 65536 + TColor{GreenLevel} * 256 + RedLevel;
  FillSwatch(MixedColor);
}

void TForm1::TrackBar1Change() { ChangeLevel(TrackBar1, RedLevel, Edit1, Edit4); }

void TForm1::TrackBar2Change() { ChangeLevel(TrackBar2, GreenLevel, Edit2, Edit5); }

void TForm1::TrackBar3Change() { ChangeLevel(TrackBar3, BlueLevel, Edit3, Edit6); }

// Only the moved bar's level and boxes change; what was typed into its boxes is replaced.
void TForm1::ChangeLevel(const QSlider* bar, std::uint8_t& level, QLineEdit* hexBox, QLineEdit* decBox) {
  const int position = bar->value();
  level = static_cast<std::uint8_t>(position);
  MixedColor = TColor{BlueLevel} * 65536 + TColor{GreenLevel} * 256 + RedLevel;
  FillSwatch(MixedColor);
  hexBox->setText(QStringLiteral("%1").arg(position, 2, 16, QLatin1Char('0')).toUpper());
  decBox->setText(QString::number(position));
}

void TForm1::ReportChange(const QObject* bar) {
  if (bar == TrackBar1) {
    TrackBar1Change();
  } else if (bar == TrackBar2) {
    TrackBar2Change();
  } else if (bar == TrackBar3) {
    TrackBar3Change();
  }
}

// The rectangle fill of the picture surface over the whole image.
void TForm1::FillSwatch(TColor color) {
  swatch_.fill(ToQColor(color));
  Image1->setPixmap(QPixmap::fromImage(swatch_));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = qobject_cast<QSlider*>(watched);
  if (bar == nullptr) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (const auto action = KeyAction(static_cast<QKeyEvent*>(event)->key())) {
        bar->triggerAction(*action);
        return true;
      }
      break;
    case QEvent::KeyRelease: {
      // A held key repeats its step; only the real release ends the movement.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (KeyAction(key->key()) && !key->isAutoRepeat()) {
        ReportChange(bar);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      // The end of a drag is reported by sliderReleased; this is the end of a channel click.
      // The slider still gets the release, to stop repeating its page step.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !bar->isSliderDown()) {
        ReportChange(bar);
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}
