// SPDX-License-Identifier: MIT
// Form1 of huemix, driven as a person would through its controls, offscreen.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>

#include "Unit1.h"

namespace {

// The three bars with the level, the boxes and the handler each drives.
struct TBar {
  // The object names of the slider and of its hexadecimal and decimal boxes, as findChild looks
  // them up.
  const char* bar;
  const char* hexBox;
  const char* decBox;
  // The global level the handler must update, read back through *level after each move.
  std::uint8_t* level;
  // Member pointer to the form's handler, called directly in changeHandlerShowsThePosition while
  // the bar's signals are blocked.
  void (TForm1::*change)();
};
// Indexed 0 red, 1 green, 2 blue, the same numbering GreyWith and the data rows use for bar.
const TBar kBars[] = {
    {"TrackBar1", "Edit1", "Edit4", &RedLevel, &TForm1::TrackBar1Change},
    {"TrackBar2", "Edit2", "Edit5", &GreenLevel, &TForm1::TrackBar2Change},
    {"TrackBar3", "Edit3", "Edit6", &BlueLevel, &TForm1::TrackBar3Change},
};
// Hexadecimal boxes first, then decimal, so a box's index here is also its index in the texts
// collected before a move.
const char* const kBoxes[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};

// TColor keeps red in the low byte and blue in bits 16 to 23; 0x0A00FF becomes qRgb(0xFF, 0x00,
// 0x0A).
QRgb Rgb(TColor color) { return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// The first pixel of the image that is not the colour, or "" when every pixel is.
QString FirstOtherPixel(const QImage& image, QRgb color) {
  // Scans row by row, so the pixel reported is the first in reading order; alpha is masked off and
  // the rest printed as six hex digits.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != color)
        return QStringLiteral("(%1, %2) is %3")
            .arg(x)
            .arg(y)
            .arg(image.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
  // An empty string lets QCOMPARE against QString() pass, and otherwise prints where the picture
  // differs.
  return {};
}

// Both the swatch image and what Image1 shows are 129 x 167 pixels of the one colour.
void CheckSwatch(const TForm1& form, TColor color) {
  // Checks the form's swatch image and, separately, the pixmap Image1 displays, so a handler that
  // recolours one without the other fails.
  QCOMPARE(form.Swatch().size(), QSize(129, 167));
  QCOMPARE(FirstOtherPixel(form.Swatch(), Rgb(color)), QString());
  const QImage shown = form.Image1->pixmap().toImage();
  QCOMPARE(shown.size(), QSize(129, 167));
  QCOMPARE(FirstOtherPixel(shown, Rgb(color)), QString());
}

// Where the style draws the bar's thumb, as QSlider itself asks it.
QRect HandleRect(const QSlider* bar) {
  // Fills the option as QSlider does for its own painting; the thumb's place depends on range,
  // position, ticks and steps.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_None;
  option.activeSubControls = QStyle::SC_None;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.tickPosition = bar->tickPosition();
  option.tickInterval = bar->tickInterval();
  // For a vertical bar the option is upside down unless invertedAppearance is set.
  option.upsideDown = !bar->invertedAppearance();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
}

// Two upper-case hex digits with a leading zero, as the hex boxes show: 9 gives "09", 254 gives
// "FE".
QString Hex(int position) { return QStringLiteral("%1").arg(position, 2, 16, QLatin1Char('0')).toUpper(); }

// The grey of the start with one bar's level (0 red, 1 green, 2 blue) moved to the position.
TColor GreyWith(int bar, int position) {
  // Bit offset of the channel in TColor: 0 for red, 8 for green, 16 for blue.
  const int shift = 8 * bar;
  // Clears that byte of the starting grey and puts the position there: bar 1 at 0x40 gives
  // 0x800080 | 0x4000 = 0x804080.
  return (TColor{0x808080} & ~(TColor{0xFF} << shift)) | (TColor(position) << shift);
}

// The columns of the box that hold the ink of its coloured text: first and last, or -1.
std::pair<int, int> InkColumns(const QImage& box) {
  // Both stay -1 when no column holds ink.
  int first = -1, last = -1;
  for (int x = 0; x < box.width(); ++x)
    for (int y = 0; y < box.height(); ++y) {
      const QColor c = box.pixelColor(x, y);
      // A pixel counts as ink when its channels spread by more than 60, which the red, green and
      // blue text colours do; a pure grey, white or black has a spread of 0.
      const int high = std::max({c.red(), c.green(), c.blue()}), low = std::min({c.red(), c.green(), c.blue()});
      if (high - low > 60) {
        if (first < 0) first = x;
        last = x;
        // One ink pixel is enough for a column, so the scan moves on to the next column.
        break;
      }
    }
  return {first, last};
}

}  // namespace

class TUnit1Test : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  static T* Child(const TForm1& form, const char* name) {
    // qFatal stops the whole run at once instead of leaving a null pointer for the caller.
    T* child = form.findChild<T*>(QLatin1String(name));
    if (child == nullptr) qFatal("no control named %s", name);
    return child;
  }
  static QSlider* BarOf(const TForm1& form, const TBar& bar) { return Child<QSlider>(form, bar.bar); }
  static QLineEdit* Box(const TForm1& form, const char* name) { return Child<QLineEdit>(form, name); }

 private slots:
  // The levels and MixedColor are globals; they are compared right after the form is constructed.
  void opensWithGreySwatchMiddleThumbsAndStartTexts() {
    TForm1 form;
    QCOMPARE(int{RedLevel}, 128);
    QCOMPARE(int{GreenLevel}, 128);
    QCOMPARE(int{BlueLevel}, 128);
    QCOMPARE(MixedColor, TColor{0x808080});
    CheckSwatch(form, 0x808080);
    for (const TBar& bar : kBars) QCOMPARE(BarOf(form, bar)->value(), 128);
    for (const char* name : {"Edit1", "Edit2", "Edit3"}) QCOMPARE(Box(form, name)->text(), QStringLiteral("80"));
    for (const char* name : {"Edit4", "Edit5", "Edit6"}) QCOMPARE(Box(form, name)->text(), QStringLiteral("128"));
    QCOMPARE(Child<QLabel>(form, "Label1")->text(), QStringLiteral("H"));
    QCOMPARE(Child<QLabel>(form, "Label2")->text(), QStringLiteral("D"));
  }

  // Moving the earlier window's bars changes the globals every form shares; constructing the next
  // form must set them back to 128 and redraw the grey.
  void opensGreyAgainAfterAnEarlierWindowMovedItsBars() {
    {
      TForm1 earlier;
      for (const TBar& bar : kBars) BarOf(earlier, bar)->setValue(3);
    }
    TForm1 form;
    QCOMPARE(int{RedLevel}, 128);
    QCOMPARE(MixedColor, TColor{0x808080});
    CheckSwatch(form, 0x808080);
  }

  void swatchIsShownOnScreen() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage screen = form.grab().toImage();
    // Image1 sits at (10, 10), 129 by 167, so the copied rectangle is the swatch; (9, 9) and (139,
    // 177) lie just outside its corners and must not be grey.
    QCOMPARE(FirstOtherPixel(screen.copy(10, 10, 129, 167), qRgb(0x80, 0x80, 0x80)), QString());
    QVERIFY(screen.pixel(9, 9) != qRgb(0x80, 0x80, 0x80));
    QVERIFY(screen.pixel(139, 177) != qRgb(0x80, 0x80, 0x80));
  }

  void windowIsAFixedNormalWindowCaptionedHuemix() {
    TForm1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.metaObject()->className(), "TForm1");
    QCOMPARE(form.windowTitle(), QStringLiteral("Huemix"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form.pos(), QPoint(192, 133));
    QCOMPARE(form.size(), QSize(289, 186));
    QCOMPARE(form.minimumSize(), QSize(289, 186));
    QCOMPARE(form.maximumSize(), QSize(289, 186));
    // A normal top-level window, so that a taskbar lists it.
    QCOMPARE(form.windowType(), Qt::Window);
    QCOMPARE(form.windowIconText(), QStringLiteral("huemix"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // WA_QuitOnClose is what lets closingTheWindowEndsTheProgram end the event loop when this
    // window closes.
    QVERIFY(form.testAttribute(Qt::WA_QuitOnClose));
  }

  // One row per control, named after it; the rectangles are in the form's coordinates, since each
  // control's parent must be the form itself.
  void controlsHaveTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    const std::pair<const char*, QRect> places[] = {
        {"Image1", {10, 10, 129, 167}},   {"TrackBar1", {152, 16, 41, 97}}, {"TrackBar2", {192, 16, 41, 97}},
        {"TrackBar3", {232, 16, 41, 97}}, {"Edit1", {152, 120, 33, 24}},    {"Edit2", {192, 120, 33, 24}},
        {"Edit3", {232, 120, 33, 24}},    {"Edit4", {152, 152, 33, 24}},    {"Edit5", {192, 152, 33, 24}},
        {"Edit6", {232, 152, 33, 24}},    {"Label1", {270, 120, 14, 21}},   {"Label2", {270, 152, 15, 21}},
    };
    for (const auto& [name, place] : places) QTest::newRow(name) << QString::fromLatin1(name) << place;
  }
  void controlsHaveTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    TForm1 form;
    QWidget* control = form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), &form);
    QCOMPARE(control->geometry(), place);
  }

  void fontsAreMsPGothicOrItsStandIn() {
    TForm1 form;
    const QString face = QStringLiteral("ＭＳ Ｐゴシック");
    // The family asked for must be exactly the named face, while the family QFontInfo reports as
    // resolved may be that face or the one listed substitute when the face is absent.
    auto check = [&](const QWidget* control, int pixels, bool bold) {
      QCOMPARE(control->font().family(), face);
      QCOMPARE(control->font().pixelSize(), pixels);
      QCOMPARE(control->font().bold(), bold);
      const QString shown = QFontInfo(control->font()).family();
      QVERIFY2(shown == face || shown == QStringLiteral("IPAPGothic"), qPrintable(shown));
    };
    check(&form, 12, false);
    for (const TBar& bar : kBars) check(BarOf(form, bar), 12, false);
    for (const char* name : kBoxes) check(Box(form, name), 16, false);
    check(Child<QLabel>(form, "Label1"), 21, true);
    check(Child<QLabel>(form, "Label2"), 21, true);
  }

  // The green is 0, 128, 0 rather than full green, and both boxes of a channel share its colour;
  // none is read-only, so typing into them is possible.
  void boxesAreRedGreenAndBlue() {
    TForm1 form;
    const std::pair<const char*, QColor> colors[] = {
        {"Edit1", QColor(255, 0, 0)}, {"Edit2", QColor(0, 128, 0)}, {"Edit3", QColor(0, 0, 255)},
        {"Edit4", QColor(255, 0, 0)}, {"Edit5", QColor(0, 128, 0)}, {"Edit6", QColor(0, 0, 255)},
    };
    for (const auto& [name, color] : colors) {
      QCOMPARE(Box(form, name)->palette().color(QPalette::Text), color);
      QVERIFY(!Box(form, name)->isReadOnly());
    }
  }

  void boxesShowThreeDigitsWhole() {
    TForm1 form;
    // The window is shown so that grab renders the boxes with the real style and font.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char* name : {"Edit4", "Edit5", "Edit6"}) {
      QLineEdit* box = Box(form, name);
      for (const QString& text : {QStringLiteral("128"), QStringLiteral("255")}) {
        box->setText(text);
        // Not scrolled: the ink starts clear of the frame and ends before the far side.
        const auto [first, last] = InkColumns(box->grab().toImage());
        // Two pixels at the left and three at the right leave room for the frame; scrolled text
        // would push ink against an edge.
        QVERIFY2(first >= 2 && last <= box->width() - 3,
                 qPrintable(QStringLiteral("%1 %2: ink from %3 to %4").arg(name, text).arg(first).arg(last)));
      }
    }
  }

  void trackBarsRunFromZeroAtTheTopToTwoFiftyFive() {
    TForm1 form;
    for (const TBar& bar : kBars) {
      QSlider* slider = BarOf(form, bar);
      QCOMPARE(slider->orientation(), Qt::Vertical);
      QCOMPARE(slider->minimum(), 0);
      QCOMPARE(slider->maximum(), 255);
      QCOMPARE(slider->tickPosition(), QSlider::TicksRight);
      QCOMPARE(slider->tickInterval(), 1);
      QCOMPARE(slider->singleStep(), 1);
      QCOMPARE(slider->pageStep(), 2);
      QVERIFY(slider->hasTracking());
      QCOMPARE(slider->focusPolicy(), Qt::StrongFocus);
      // Position 0 must put the thumb in the top quarter and 255 in the bottom quarter, so the
      // range runs downwards on screen.
      slider->setValue(0);
      const QRect top = HandleRect(slider);
      slider->setValue(255);
      const QRect bottom = HandleRect(slider);
      QVERIFY(top.top() < bottom.top());
      QVERIFY(top.top() < slider->height() / 4);
      QVERIFY(bottom.bottom() > slider->height() * 3 / 4);
    }
  }

  void focusGoesFromTrackBar1ThroughTheBoxes() {
    TForm1 form;
    QStringList order;
    QWidget* widget = Child<QSlider>(form, "TrackBar1");
    // Goes once round the focus chain from TrackBar1 and keeps only widgets Tab can reach.
    do {
      if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != Child<QSlider>(form, "TrackBar1"));
    QCOMPARE(order, QStringList(
                        {"TrackBar1", "Edit1", "TrackBar2", "Edit2", "TrackBar3", "Edit3", "Edit4", "Edit5", "Edit6"}));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), Child<QSlider>(form, "TrackBar1"));
    QStringList tabbed;
    // Nine presses, one per tab stop, so the last press must bring focus back to TrackBar1.
    for (int i = 0; i < 9; ++i) {
      tabbed << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(tabbed, order);
    QCOMPARE(QApplication::focusWidget(), Child<QSlider>(form, "TrackBar1"));
  }

  void changeHandlerShowsThePosition_data() {
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decimal");
    const std::tuple<int, const char*, const char*> positions[] = {
        {0, "00", "0"},   {9, "09", "9"},     {10, "0A", "10"},   {15, "0F", "15"},
        {16, "10", "16"}, {128, "80", "128"}, {254, "FE", "254"}, {255, "FF", "255"},
    };
    // Three bars times eight positions gives 24 rows named like "TrackBar2 at 10"; 9, 10, 15 and
    // 16 sit where the hex text passes from 9 to A and from F to 10.
    for (int bar = 0; bar < 3; ++bar)
      for (const auto& [position, hex, decimal] : positions)
        QTest::addRow("%s at %d", kBars[bar].bar, position)
            << bar << position << QString::fromLatin1(hex) << QString::fromLatin1(decimal);
  }
  void changeHandlerShowsThePosition() {
    QFETCH(int, bar);
    QFETCH(int, position);
    QFETCH(QString, hex);
    QFETCH(QString, decimal);
    TForm1 form;
    // The other two bars stand at levels of their own, which the move must keep.
    const int others[] = {0x21, 0x43, 0x65};
    for (int other = 0; other < 3; ++other)
      if (other != bar) BarOf(form, kBars[other])->setValue(others[other]);
    // The texts of all six boxes in kBoxes order, to show afterwards that the handler writes only
    // its own two.
    QStringList before;
    for (const char* name : kBoxes) before << Box(form, name)->text();
    const TBar& moved = kBars[bar];
    // Typed text is replaced, and the handler writes even a position the bar already had.
    Box(form, moved.hexBox)->setText(QStringLiteral("zz"));
    Box(form, moved.decBox)->setText(QStringLiteral("zzz"));
    {
      // With the bar's signals blocked, setValue runs no handler, so the handler runs once, from
      // the direct call below, even for the row at 128, where setValue would change nothing.
      const QSignalBlocker quiet(BarOf(form, moved));
      BarOf(form, moved)->setValue(position);
    }
    (form.*moved.change)();

    int levels[3];
    for (int i = 0; i < 3; ++i) levels[i] = i == bar ? position : others[i];
    QCOMPARE(int{RedLevel}, levels[0]);
    QCOMPARE(int{GreenLevel}, levels[1]);
    QCOMPARE(int{BlueLevel}, levels[2]);
    // Blue times 65536 plus green times 256 plus red: TrackBar1 at 255 with green 0x43 and blue
    // 0x65 gives 0x6543FF.
    const TColor mixed = TColor(levels[2]) * 65536 + TColor(levels[1]) * 256 + TColor(levels[0]);
    QCOMPARE(MixedColor, mixed);
    CheckSwatch(form, mixed);
    QCOMPARE(Box(form, moved.hexBox)->text(), hex);
    QCOMPARE(Box(form, moved.decBox)->text(), decimal);
    // Every box outside the moved pair keeps what it showed before.
    for (int i = 0; i < 6; ++i)
      if (qstrcmp(kBoxes[i], moved.hexBox) != 0 && qstrcmp(kBoxes[i], moved.decBox) != 0)
        QCOMPARE(Box(form, kBoxes[i])->text(), before[i]);
  }

  void movingEachBarRunsItsHandler() {
    TForm1 form;
    // Here the handlers run through the bars' own signals; 255, 0 and 10 give hex FF, 00 and 0A
    // and the colour 0x0A00FF.
    BarOf(form, kBars[0])->setValue(255);
    BarOf(form, kBars[1])->setValue(0);
    BarOf(form, kBars[2])->setValue(10);
    QCOMPARE(Box(form, "Edit1")->text() + Box(form, "Edit2")->text() + Box(form, "Edit3")->text(),
             QStringLiteral("FF000A"));
    QCOMPARE(Box(form, "Edit4")->text(), QStringLiteral("255"));
    QCOMPARE(Box(form, "Edit5")->text(), QStringLiteral("0"));
    QCOMPARE(Box(form, "Edit6")->text(), QStringLiteral("10"));
    QCOMPARE(MixedColor, TColor{0x0A00FF});
    CheckSwatch(form, 0x0A00FF);
  }

  void arrowKeysStepByOne_data() {
    QTest::addColumn<int>("bar");
    for (int bar = 0; bar < 3; ++bar) QTest::newRow(kBars[bar].bar) << bar;
  }
  void arrowKeysStepByOne() {
    QFETCH(int, bar);
    TForm1 form;
    const TBar& b = kBars[bar];
    QSlider* slider = BarOf(form, b);
    // On these bars Down and Right raise the position and Up and Left lower it: 128 goes to 129,
    // 130, 129, 130 and back to 129, so the swatch ends as grey with that channel at 0x81.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Down, 129}, {Qt::Key_Down, 130}, {Qt::Key_Up, 129}, {Qt::Key_Right, 130}, {Qt::Key_Left, 129},
    };
    for (const auto& [key, position] : steps) {
      QTest::keyClick(slider, key);
      QCOMPARE(slider->value(), position);
      QCOMPARE(int{*b.level}, position);
      QCOMPARE(Box(form, b.hexBox)->text(), Hex(position));
      QCOMPARE(Box(form, b.decBox)->text(), QString::number(position));
    }
    CheckSwatch(form, GreyWith(bar, 129));
  }

  void pageKeysStepByTwoAndHomeEndGoToTheEnds() {
    TForm1 form;
    QSlider* slider = BarOf(form, kBars[1]);
    // PageDown and PageUp move by the page step of 2, Home and End jump to 0 and 255, and a key
    // pushing past an end leaves the position there; green ends at 255, giving 0x80FF80.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_PageDown, 130}, {Qt::Key_PageDown, 132}, {Qt::Key_PageUp, 130},   {Qt::Key_Home, 0},   {Qt::Key_Up, 0},
        {Qt::Key_PageUp, 0},     {Qt::Key_End, 255},      {Qt::Key_PageDown, 255}, {Qt::Key_Down, 255},
    };
    for (const auto& [key, position] : steps) {
      QTest::keyClick(slider, key);
      QCOMPARE(slider->value(), position);
      QCOMPARE(Box(form, "Edit2")->text(), Hex(position));
      QCOMPARE(Box(form, "Edit5")->text(), QString::number(position));
    }
    CheckSwatch(form, 0x80FF80);
  }

  void releaseOfAKeyReportsAgain() {
    TForm1 form;
    QSlider* slider = BarOf(form, kBars[0]);
    // Junk in the box shows whether a key release rewrites it.
    Box(form, "Edit1")->setText(QStringLiteral("zz"));
    QTest::keyRelease(slider, Qt::Key_A);
    QCOMPARE(Box(form, "Edit1")->text(), QStringLiteral("zz"));
    // Releasing Down, with no press before it, leaves the bar at 128 yet writes the boxes again,
    // 128 showing as 80.
    QTest::keyRelease(slider, Qt::Key_Down);
    QCOMPARE(slider->value(), 128);
    QCOMPARE(Box(form, "Edit1")->text(), QStringLiteral("80"));
  }

  void heldKeyRepeatsItsStep() {
    TForm1 form;
    QSlider* slider = BarOf(form, kBars[2]);
    // Three presses with no release stand for a held key's auto-repeat; each PageDown adds 2, so
    // 128 + 6 = 134, which the blue decimal box shows.
    for (int i = 0; i < 3; ++i) QTest::sendKeyEvent(QTest::Press, slider, Qt::Key_PageDown, QString(), {}, 0);
    QCOMPARE(slider->value(), 134);
    QCOMPARE(Box(form, "Edit6")->text(), QStringLiteral("134"));
  }

  void dragReportsEveryStepAndItsEnd_data() {
    QTest::addColumn<int>("bar");
    for (int bar = 0; bar < 3; ++bar) QTest::newRow(kBars[bar].bar) << bar;
  }
  void dragReportsEveryStepAndItsEnd() {
    QFETCH(int, bar);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TBar& b = kBars[bar];
    QSlider* slider = BarOf(form, b);
    // A press on the thumb's centre grabs it, so the moves that follow drag it rather than page.
    const QPoint grip = HandleRect(slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QVERIFY(slider->isSliderDown());
    int last = 128;
    for (int step = 1; step <= 6; ++step) {
      // Down three steps, then back up past the start.
      const int dy = step <= 3 ? 4 * step : 12 - 8 * (step - 3);
      QTest::mouseMove(slider, grip + QPoint(0, dy));
      const int position = slider->value();
      QVERIFY2(position != last, qPrintable(QStringLiteral("step %1 stayed at %2").arg(step).arg(position)));
      // Every step must move at least one position, in the direction the mouse went.
      QVERIFY(step <= 3 ? position > last : position < last);
      QCOMPARE(int{*b.level}, position);
      QCOMPARE(Box(form, b.hexBox)->text(), Hex(position));
      QCOMPARE(Box(form, b.decBox)->text(), QString::number(position));
      QCOMPARE(MixedColor, GreyWith(bar, position));
      CheckSwatch(form, GreyWith(bar, position));
      last = position;
    }
    Box(form, b.hexBox)->setText(QStringLiteral("zz"));
    Box(form, b.decBox)->setText(QStringLiteral("zz"));
    // Released where the last move left the mouse, so the value stays while the junk in both boxes
    // must be replaced from it.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(0, -12));
    QVERIFY(!slider->isSliderDown());
    QCOMPARE(slider->value(), last);
    QCOMPARE(Box(form, b.hexBox)->text(), Hex(last));
    QCOMPARE(Box(form, b.decBox)->text(), QString::number(last));
  }

  void clickInTheChannelPagesAndReportsAtRelease() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSlider* slider = BarOf(form, kBars[0]);
    const QRect grip = HandleRect(slider);
    // Ten pixels below the thumb lies the channel, where a press pages by 2 instead of grabbing:
    // 128 becomes 130 at once.
    const QPoint below(grip.center().x(), grip.bottom() + 10);
    QTest::mousePress(slider, Qt::LeftButton, {}, below);
    QVERIFY(!slider->isSliderDown());
    QCOMPARE(slider->value(), 130);
    QCOMPARE(Box(form, "Edit4")->text(), QStringLiteral("130"));
    Box(form, "Edit1")->setText(QStringLiteral("zz"));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, below);
    QCOMPARE(slider->value(), 130);
    // The release writes the hex box again from the position it already had: 130 is 82.
    QCOMPARE(Box(form, "Edit1")->text(), QStringLiteral("82"));
  }

  void typedTextStaysUntilTheNextMovement() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit* box = Box(form, "Edit4");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("hello"));
    QCOMPARE(box->text(), QStringLiteral("hello"));
    // Nothing reads the box.
    QCOMPARE(int{RedLevel}, 128);
    QCOMPARE(BarOf(form, kBars[0])->value(), 128);
    CheckSwatch(form, 0x808080);
    QCOMPARE(Box(form, "Edit1")->text(), QStringLiteral("80"));
    // A movement of another bar leaves it too.
    QTest::keyClick(BarOf(form, kBars[1]), Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("hello"));
    // Up on TrackBar1 lowers red to 127, rewriting both red boxes; green is 0x81 after the Down
    // above, giving 0x80817F.
    QTest::keyClick(BarOf(form, kBars[0]), Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("127"));
    QCOMPARE(Box(form, "Edit1")->text(), QStringLiteral("7F"));
    CheckSwatch(form, 0x80817F);
  }

  // Last: once the program has been told to end, Qt closes every window it makes.
  void closingTheWindowEndsTheProgram() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The close is queued, so it runs only once exec has started the loop.
    QTimer::singleShot(0, &form, &QWidget::close);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If closing fails to end the loop within 5 seconds, the watchdog exits with 99, so the
    // comparison with 0 fails instead of hanging.
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
  }
};

// QTEST_MAIN builds the QApplication and runs the private slots in the order they are declared; a
// slot ending in _data supplies the rows for the slot of the same name.
QTEST_MAIN(TUnit1Test)
#include "unit1_test.moc"
