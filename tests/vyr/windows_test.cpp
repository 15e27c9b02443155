// SPDX-License-Identifier: MIT
// The windows, controls and menus as the program starts them, and the secondary windows'
// commands.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "crisp_pixels.h"
#include "failure.h"
#include "help_page.h"
#include "japanese.h"
#include "shell_fixture.h"

class TWindowsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;
  // Finds one of the four session windows by object name; returns nullptr when none matches, which
  // callers check before use.
  QWidget* Window(const QString& name) {
    for (QWidget* w : {static_cast<QWidget*>(&s->M()), static_cast<QWidget*>(&s->G()), static_cast<QWidget*>(&s->E()),
                       static_cast<QWidget*>(&s->A())}) {
      if (w->objectName() == name) return w;
    }
    return nullptr;
  }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  void cleanup() { s.reset(); }

  // Place is the frame's top-left; fixed means the minimum size equals the maximum size;
  // fontPixels is the window font's pixel size.
  void windows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("fontPixels");
    // FormM's client area is the part below its menu bar.
    QTest::newRow("FormM") << "FormM"
                           << "VYRリスト" << QPoint(745, 96) << QSize(361, 561) << true << true << 12;
    QTest::newRow("FormG") << "FormG"
                           << "VYRグラフィック" << QPoint(19, 181) << QSize(641, 481) << true << true << 12;
    QTest::newRow("FormE") << "FormE"
                           << "ＶＹＲエラー" << QPoint(315, 214) << QSize(399, 594) << false << false << 12;
    QTest::newRow("FormA") << "FormA"
                           << "ＶＹＲ" << QPoint(554, 423) << QSize(244, 128) << true << false << 14;
  }
  void windows() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QPoint, place);
    QFETCH(QSize, client);
    QFETCH(bool, fixed);
    QFETCH(bool, visible);
    QFETCH(int, fontPixels);
    QWidget* w = Window(window);
    QVERIFY(w != nullptr);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->frameGeometry().topLeft(), place);
    // For FormM the central widget stands for the client area; for the other windows, the window
    // itself does.
    QWidget* area = window == "FormM" ? s->M().centralWidget() : w;
    // FormE's size is its outer size; the offscreen platform draws no frame.
    QCOMPARE(window == "FormE" ? w->frameGeometry().size() : area->size(), client);
    QCOMPARE(w->minimumSize() == w->maximumSize(), fixed);
    QCOMPARE(w->isVisible(), visible);
    QCOMPARE(w->font().pixelSize(), fontPixels);
    // QFontInfo reports the family actually resolved, so this checks that the substitution took
    // effect and not just the requested name.
    QCOMPARE(QFontInfo(w->font()).family(), QString("IPAPGothic"));
    // Only FormM carries WA_QuitOnClose; closing any other window must not end the application.
    QCOMPARE(w->testAttribute(Qt::WA_QuitOnClose), window == "FormM");
  }

  void mainWindowSizesItselfToMenuAndClient() {
    // The height is the 561-pixel client plus whatever height the menu bar has on this platform,
    // so it is computed rather than fixed.
    QCOMPARE(s->M().size(), QSize(361, 561 + s->M().MainMenu1->height()));
    QVERIFY(!(s->M().windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(s->G().windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
  }

  // A place with width -1, used for the two FormM labels, means only the position is checked.
  void controls_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::newRow("Memo1") << "FormM"
                           << "Memo1"
                           << "TListEdit" << QRect(0, 0, 357, 489) << "REM\nEND\n"
                           << "IPAGothic" << 15;
    QTest::newRow("Panel1") << "FormM"
                            << "Panel1"
                            << "QFrame" << QRect(0, 496, 361, 65) << ""
                            << "IPAPGothic" << 12;
    QTest::newRow("Label2") << "FormM"
                            << "Label2"
                            << "QLabel" << QRect(12, 9, -1, -1) << "ファイル名"
                            << "IPAPGothic" << 16;
    QTest::newRow("Edit1") << "FormM"
                           << "Edit1"
                           << "QLineEdit" << QRect(8, 29, 329, 20) << "noname"
                           << "IPAPGothic" << 12;
    QTest::newRow("Label1") << "FormM"
                            << "Label1"
                            << "QLabel" << QRect(220, 9, -1, -1) << "行番号"
                            << "IPAPGothic" << 16;
    QTest::newRow("Mmln") << "FormM"
                          << "Mmln"
                          << "QLineEdit" << QRect(272, 5, 65, 20) << ""
                          << "IPAPGothic" << 12;
    QTest::newRow("Image1") << "FormG"
                            << "Image1"
                            << "QLabel" << QRect(0, 0, 641, 481) << ""
                            << "IPAPGothic" << 12;
    QTest::newRow("FormE.Memo1") << "FormE"
                                 << "Memo1"
                                 << "QPlainTextEdit" << QRect(8, 8, 369, 505) << ""
                                 << "IPAPGothic" << 16;
    QTest::newRow("Button1") << "FormE"
                             << "Button1"
                             << "QPushButton" << QRect(288, 520, 73, 25) << "閉じる"
                             << "IPAPGothic" << 16;
    QTest::newRow("BitBtn1") << "FormA"
                             << "BitBtn1"
                             << "QPushButton" << QRect(31, 12, 181, 63) << "　ＶＹＲ　Ｖｅｒ １.４"
                             << "IPAPGothic" << 14;
    QTest::newRow("FormA.Label2") << "FormA"
                                  << "Label2"
                                  << "QLabel" << QRect(19, 93, 216, 16) << "制作：ＶＹＲ開発グループ"
                                  << "IPAGothic" << 16;
  }
  void controls() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, className);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QWidget* c = Window(window)->findChild<QWidget*>(control);
    QVERIFY(c != nullptr);
    QCOMPARE(QString(c->metaObject()->className()), className);
    QCOMPARE(c->pos(), place.topLeft());
    // Skipped for the labels, whose place width is -1.
    if (place.width() >= 0) QCOMPARE(c->size(), place.size());
    // The text is read through whichever accessor the control's class has; a QFrame matches none
    // and stays empty.
    QString shown;
    if (auto* e = qobject_cast<QPlainTextEdit*>(c)) shown = e->toPlainText();
    if (auto* e = qobject_cast<QLineEdit*>(c)) shown = e->text();
    if (auto* e = qobject_cast<QLabel*>(c)) shown = e->text();
    if (auto* e = qobject_cast<QPushButton*>(c)) shown = e->text();
    QCOMPARE(shown, text);
    QCOMPARE(c->font().pixelSize(), pixels);
    QCOMPARE(QFontInfo(c->font()).family(), family);
  }

  void listSettings() {
    TListEdit* memo = s->M().Memo1;
    // Tab changes focus, so the Tab key never puts a tab character into the listing;
    // focusMovesInOrderWithTab relies on this.
    QVERIFY(memo->tabChangesFocus());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!memo->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(memo->palette().color(QPalette::Base), QApplication::palette().color(QPalette::ToolTipBase));
    QVERIFY(s->M().Edit1->isReadOnly());
    QVERIFY(!s->M().Mmln->isReadOnly());
    QPlainTextEdit* errors = s->E().Memo1;
    QVERIFY(errors->isReadOnly());
    QCOMPARE(errors->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(errors->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(errors->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(errors->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(s->G().palette().color(QPalette::Window), QColor(Qt::white));
    // Asked for 64 by 64, the icon offers only 32 by 32, so the button shows it at that size and
    // not enlarged.
    QCOMPARE(s->A().BitBtn1->icon().actualSize(QSize(64, 64)), QSize(32, 32));
    QCOMPARE(s->A().BitBtn1->iconSize(), QSize(32, 32));
  }

  void menus_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("under");
    QTest::newRow("File1") << "File1"
                           << "ファイル"
                           << "MainMenu1";
    QTest::newRow("N1") << "N1"
                        << "開　　く"
                        << "File1";
    QTest::newRow("Save2") << "Save2"
                           << "上書き保存"
                           << "File1";
    QTest::newRow("Save1") << "Save1"
                           << "名前を付け保存"
                           << "File1";
    QTest::newRow("N2") << "N2"
                        << "終了する"
                        << "File1";
    QTest::newRow("N4") << "N4"
                        << "描画実行"
                        << "MainMenu1";
    QTest::newRow("imgsave") << "imgsave"
                             << "画像保存"
                             << "MainMenu1";
    QTest::newRow("BMP") << "BMP"
                         << "BMP保存"
                         << "imgsave";
    QTest::newRow("JPG") << "JPG"
                         << "JPG保存"
                         << "imgsave";
    QTest::newRow("N6") << "N6"
                        << "画像消去"
                        << "MainMenu1";
    QTest::newRow("Help1") << "Help1"
                           << "ヘルプ"
                           << "MainMenu1";
    QTest::newRow("N3") << "N3"
                        << "Ｖｅｒ"
                        << "Help1";
    QTest::newRow("Help2") << "Help2"
                           << "ヘルプ"
                           << "Help1";
  }
  // An item is looked up first as a QMenu, whose menuAction is what its parent holds, and only
  // then as a plain QAction. It must belong to the named parent and have no shortcut.
  void menus() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, under);
    QAction* action = nullptr;
    if (auto* menu = s->M().findChild<QMenu*>(item)) action = menu->menuAction();
    if (action == nullptr) action = s->M().findChild<QAction*>(item);
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), caption);
    QVERIFY(action->shortcut().isEmpty());
    QWidget* parent = s->M().findChild<QWidget*>(under);
    QVERIFY(parent != nullptr);
    QVERIFY(parent->actions().contains(action));
  }

  // The bar's order is compared by caption, the File menu's by object name.
  void menuOrder() {
    QStringList bar;
    for (QAction* a : s->M().MainMenu1->actions()) bar << a->text();
    QCOMPARE(bar, QStringList({"ファイル", "描画実行", "画像保存", "画像消去", "ヘルプ"}));
    QStringList file;
    for (QAction* a : s->M().File1->actions()) file << a->objectName();
    QCOMPARE(file, QStringList({"N1", "Save2", "Save1", "N2"}));
  }

  void focusMovesInOrderWithTab() {
    QApplication::setActiveWindow(&s->M());
    s->M().Memo1->setFocus();
    QCOMPARE(QApplication::focusWidget(), s->M().Memo1);
    QTest::keyClick(s->M().Memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s->M().Mmln);
    QTest::keyClick(s->M().Mmln, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s->M().Edit1);
    // The Tab presses changed focus only; the list's text is unchanged.
    QCOMPARE(s->M().Memo1->toPlainText(), QString("REM\nEND\n"));
  }

  void graphicsWindowIsShownBeforeTheMainWindow() {
    // The session is dropped first so that only this TWindows exists. Built without ShowMain, it
    // shows only FormG; ShowMain then shows FormM and makes it active.
    s.reset();
    TWindows windows;
    QVERIFY(windows.FormG.isVisible());
    QVERIFY(!windows.FormM.isVisible());
    QVERIFY(!windows.FormA.isVisible());
    QVERIFY(!windows.FormE.isVisible());
    windows.ShowMain();
    QVERIFY(windows.FormM.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&windows.FormM));
  }

  void faceStandInsAreQtSubstitutions() {
    // Both names must resolve, case-insensitively, to the IPA families, which the windows and
    // controls tests expect QFontInfo to report.
    QCOMPARE(QFont::substitute("ＭＳ Ｐゴシック").toLower(), QString("ipapgothic"));
    QCOMPARE(QFont::substitute("ＭＳ ゴシック").toLower(), QString("ipagothic"));
  }

  // Triggering N3 while the box is open keeps it open. BitBtn1 and closing the window both hide
  // it, and N3 shows it again afterwards.
  void aboutBoxShowsOnceAndItsButtonHidesIt() {
    s->M().N3->trigger();
    QVERIFY(s->A().isVisible());
    s->M().N3->trigger();
    QVERIFY(s->A().isVisible());
    s->A().BitBtn1->click();
    QVERIFY(!s->A().isVisible());
    s->M().N3->trigger();
    QVERIFY(s->A().isVisible());
    s->A().close();
    QVERIFY(!s->A().isVisible());
  }

  void theAboutBoxsButtonHasTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  // The box must be active with BitBtn1 focused before the key is sent, or the key would reach
  // another widget.
  void theAboutBoxsButtonHasTheKeyboard() {
    QFETCH(int, key);
    s->M().N3->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&s->A()));
    QCOMPARE(QApplication::focusWidget(), s->A().BitBtn1);
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    QVERIFY(!s->A().isVisible());
  }

  // F10, as Alt alone, highlights the bar's first title and opens no menu; the arrows move
  // along the bar, still with no menu open, and Esc goes back to the list.
  void f10HighlightsTheFirstTitleAndOpensNoMenu() {
    TFormM& m = s->M();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.Memo1->setFocus();
    // The title as the bar paints it: highlighted while the keyboard is on it.
    const auto title = [&m](QAction* action) {
      return m.MainMenu1->grab(m.MainMenu1->actionGeometry(action)).toImage();
    };
    // Images of two titles taken before any key, to tell highlighted from plain by comparing
    // pixels.
    const QImage file = title(m.File1->menuAction());
    const QImage run = title(m.N4);
    QTest::keyClick(m.Memo1, Qt::Key_F10);
    // No popup widget after F10 shows that no menu opened, although the bar has the focus and
    // File1's title is highlighted.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), m.MainMenu1);
    QCOMPARE(m.MainMenu1->activeAction(), m.File1->menuAction());
    QVERIFY(title(m.File1->menuAction()) != file);
    QTest::keyClick(m.MainMenu1, Qt::Key_Right);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(m.MainMenu1->activeAction(), m.N4);
    // Moving right brings File1's title back to exactly its plain pixels.
    QCOMPARE(title(m.File1->menuAction()), file);
    QVERIFY(title(m.N4) != run);
    // Esc returns the focus to the list that had it and leaves no active action.
    QTest::keyClick(m.MainMenu1, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), m.Memo1);
    QCOMPARE(m.MainMenu1->activeAction(), nullptr);
    QCOMPARE(title(m.N4), run);
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
  }

  // The menu bar from the keyboard: F10, or Alt alone, takes the keyboard to the bar's first
  // item; the arrows move, Enter or Space chooses, Esc goes back to the list.
  void theMenuBarFromTheKeyboard_data() {
    // Keys are space-separated words. Chosen is the object name of the last action triggered,
    // imgsave when that menu opened, and empty when nothing was chosen.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("chosen");
    // F10 and Alt alone highlight the first item; Down or Enter opens its menu with its
    // first item highlighted.
    QTest::newRow("Alt alone, right, Space") << "Alt Right Space"
                                             << "N4";
    QTest::newRow("Alt alone, right three times, left, Enter") << "Alt Right Right Right Left Return"
                                                               << "imgsave";
    QTest::newRow("Alt alone, Enter, down, Enter") << "Alt Return Down Return"
                                                   << "Save2";
    QTest::newRow("F10, down twice, Enter") << "F10 Down Down Return"
                                            << "Save2";
    QTest::newRow("F10, right, Enter") << "F10 Right Return"
                                       << "N4";
    QTest::newRow("F10, right twice, down, Enter") << "F10 Right Right Down Return"
                                                   << "BMP";
    QTest::newRow("F10, Enter, Enter") << "F10 Return Return"
                                       << "N1";
    // Esc in an open menu closes it and leaves its title highlighted.
    QTest::newRow("F10, down, Esc, right, Enter") << "F10 Down Escape Right Return"
                                                  << "N4";
    QTest::newRow("F10, down, Esc, right, Space") << "F10 Down Escape Right Space"
                                                  << "N4";
    QTest::newRow("F10, down, Esc, Esc") << "F10 Down Escape Escape"
                                         << "";
    QTest::newRow("F10, Esc, Esc") << "F10 Escape Escape"
                                   << "";
    QTest::newRow("F10 twice") << "F10 F10"
                               << "";
    QTest::newRow("Alt alone, Esc") << "Alt Escape"
                                    << "";
    QTest::newRow("Alt alone twice") << "Alt Alt"
                                     << "";
    QTest::newRow("Alt with F between") << "Alt+F" << QString();
    // As at Alt+Tab: the window loses the keyboard while Alt is down, and gets it back.
    QTest::newRow("Alt with the focus gone between") << "Alt+away" << QString();
  }
  void theMenuBarFromTheKeyboard() {
    QFETCH(QString, keys);
    QFETCH(QString, chosen);
    TFormM& m = s->M();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.Memo1->setFocus();
    QString triggered;
    for (QAction* action : m.findChildren<QAction*>()) {
      // Every FormM action records its object name when triggered, so the last one fired is what
      // is compared.
      connect(action, &QAction::triggered, this, [&triggered, action] { triggered = action->objectName(); });
    }
    // imgsave is a QMenu; its aboutToShow stands in for a trigger, so opening it counts as
    // choosing imgsave.
    connect(m.imgsave, &QMenu::aboutToShow, this, [&triggered] { triggered = "imgsave"; });
    // A chosen command that asks for a file is cancelled.
    s->desktop.answers.push_back(std::nullopt);
    for (const QString& key : keys.split(' ')) {
      // An open popup menu holds the keyboard, so each key goes there when there is one and
      // otherwise to the focused widget.
      QWidget* target = QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget()
                                                                     : QApplication::focusWidget();
      QVERIFY(target != nullptr);
      if (key == "Alt") {
        // The release goes to whatever has the focus after the press, since the press may have
        // moved it to the bar.
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
      } else if (key == "Alt+away") {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        // With Alt held, focus moves to Mmln and back, and events are processed at each step,
        // before the release.
        m.Mmln->setFocus();
        QApplication::processEvents();
        m.Memo1->setFocus();
        QApplication::processEvents();
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
      } else if (key == "Alt+F") {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        // F is clicked while Alt is held; the row expects no command to be chosen.
        QTest::keyClick(target, Qt::Key_F, Qt::AltModifier);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
      } else {
        // Other words are key names that QKeySequence parses, such as Return or Escape. Only the
        // first key of the sequence is clicked, without modifiers.
        const QKeySequence sequence(key);
        QTest::keyClick(target, static_cast<Qt::Key>(sequence[0].key()));
      }
      // Processing events after each key lets menus open and close before the next key picks its
      // target.
      QApplication::processEvents();
    }
    QCOMPARE(triggered, chosen);
    // A popup left open is closed so that it does not outlive the session.
    if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
    if (chosen.isEmpty()) {
      // Left as it was: the list has the keyboard and its text is untouched.
      QCOMPARE(QApplication::focusWidget(), m.Memo1);
      QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
      QCOMPARE(m.MainMenu1->activeAction(), nullptr);
    }
  }

  void errorWindowButtonEmptiesAndHides() {
    // Show makes the added text visible. Closing the window hides it but keeps the text, while
    // Button1 both hides the window and empties it.
    s->E().Add("\x82\xa0 line");
    s->E().Show();
    QCOMPARE(s->E().Memo1->toPlainText(), QString("あ line"));
    s->E().close();
    QVERIFY(!s->E().isVisible());
    QCOMPARE(s->E().Memo1->toPlainText(), QString("あ line"));
    s->E().Show();
    s->E().Button1->click();
    QVERIFY(!s->E().isVisible());
    QCOMPARE(s->E().Memo1->toPlainText(), QString());
  }

  void errorWindowKeepsTheSizeTheUserGaveIt() {
    s->E().Show();
    // A size set while the window is shown, 500 by 650, survives Hide and Show instead of
    // returning to the starting size.
    s->E().resize(500, 650);
    s->E().Hide();
    s->E().Show();
    QCOMPARE(s->E().size(), QSize(500, 650));
    // The controls keep their places.
    QCOMPARE(s->E().Button1->pos(), QPoint(288, 520));
  }

  void closingTheGraphicsWindowHidesIt() {
    // Closing only hides the window: both Qt's isVisible and the form's IsVisible report it
    // hidden, and Show brings it back.
    s->G().close();
    QVERIFY(!s->G().isVisible());
    QVERIFY(!s->G().IsVisible());
    s->G().Show();
    QVERIFY(s->G().isVisible());
  }

  void helpOpensThePageOfTheCurrentFolder() {
    // With none in the folder, the installed page, where there is one.
    s->M().Help2->trigger();
    // The expected count follows what FindHelpPage finds with no page in the current folder, so
    // the check holds whether or not a page is installed.
    const auto installed = FindHelpPage(QString(), InstalledDataFolder());
    QCOMPARE(s->desktop.opened.size(), std::size_t{installed ? 1u : 0u});
    s->desktop.opened.clear();
    QVERIFY(s->desktop.messages.empty());
    // Once the current folder has a page, that page wins and opens as a local file URL with its
    // absolute path.
    WriteBytes(s->Path("vyrhelp.htm"), "<html></html>");
    s->M().Help2->trigger();
    QCOMPARE(s->desktop.opened.size(), std::size_t{1});
    QCOMPARE(s->desktop.opened[0], QUrl::fromLocalFile(QDir::current().absoluteFilePath("vyrhelp.htm")));
    QVERIFY(s->desktop.opened[0].isLocalFile());
  }

  void qtsOwnTextsAreJapaneseWhateverTheSystemsLanguage() {
    // The test runs with LC_ALL=C.UTF-8, so the system's language is not Japanese.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    // After UseJapaneseQtTexts the default locale is Japanese, although the system locale is C,
    // and Qt's own size and button texts follow it.
    UseJapaneseQtTexts(*qApp);
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    QCOMPARE(QLocale().formattedDataSize(44), QString("44 バイト"));
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QString("キャンセル"));

    // Qt's own file dialog, as the commands show it: its list of a folder.
    WriteBytes(s->Path("note.txt"), std::string(44, 'a'));
    // Read before the dialog opens so that the expected date column is formatted from the same
    // timestamp.
    const QDateTime modified = QFileInfo(s->Path("note.txt")).lastModified();
    QStringList header;
    QStringList row;
    QTimer poll;
    int tries = 0;
    // ChooseFile blocks in the modal dialog's event loop. This timer runs inside that loop every
    // 50 ms, reads the row from the dialog's tree view, then rejects the dialog.
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      const QAbstractItemModel* list = view != nullptr ? view->model() : nullptr;
      for (int r = 0; list != nullptr && r < list->rowCount(view->rootIndex()); ++r) {
        const QModelIndex name = list->index(r, 0, view->rootIndex());
        // A row is read only once its size column has text; until then the poll keeps trying.
        if (name.data().toString() != "note.txt" || list->index(r, 1, view->rootIndex()).data().toString().isEmpty())
          continue;
        for (int c = 0; c < 4; ++c) {
          header << list->headerData(c, Qt::Horizontal).toString();
          row << list->index(r, c, view->rootIndex()).data().toString();
        }
      }
      // Rejects once the row is read or after 100 ticks, about 5 seconds, so a missing row fails
      // the comparisons instead of hanging.
      if (!row.isEmpty() || ++tries > 100) dialog->reject();
    });
    poll.start(50);
    TRealDesktop desktop;
    // A rejected dialog returns no path, hence the negation.
    QVERIFY(!desktop.ChooseFile(&s->M(), TFileDialogMode::fdOpen, "テキスト (*.txt)", s->Path("*.txt")));
    QCOMPARE(header, QStringList({"名前", "サイズ", "タイプ", "更新日"}));
    QCOMPARE(row, QStringList({"note.txt", "44 バイト", "平文テキストドキュメント",
                               QLocale(QLocale::Japanese).toString(modified, QLocale::ShortFormat)}));
    // The short date carries the full year followed by a slash.
    QVERIFY(row[3].contains(QString::number(modified.date().year()) + "/"));
  }

  void picturesShowAsPixelsAtEveryPixelRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("size");
    // Each side is multiplied by the ratio and rounded up: 3 by 2 at 1.25 is 3.75 by 2.5, giving 4
    // by 3, and at 1.5 it is 4.5 by 3, giving 5 by 3.
    QTest::newRow("1") << qreal(1) << QSize(3, 2);
    QTest::newRow("1.25") << qreal(1.25) << QSize(4, 3);
    QTest::newRow("1.5") << qreal(1.5) << QSize(5, 3);
    QTest::newRow("2") << qreal(2) << QSize(6, 4);
    QTest::newRow("3") << qreal(3) << QSize(9, 6);
  }
  void picturesShowAsPixelsAtEveryPixelRatio() {
    QFETCH(qreal, ratio);
    QFETCH(QSize, size);
    QImage picture(3, 2, QImage::Format_RGB888);
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 0)}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) picture.setPixel(x, y, colours[y][x]);
    const QImage shown = DevicePixels(picture, ratio);
    QCOMPARE(shown.size(), size);
    QCOMPARE(shown.devicePixelRatio(), ratio);
    for (int v = 0; v < size.height(); ++v)
      for (int u = 0; u < size.width(); ++u) QCOMPARE(shown.pixel(u, v), colours[int(v / ratio)][int(u / ratio)]);

    // The about box's picture, as its button asks its icon at the ratio.
    const QImage about = s->A().BitBtn1->icon().pixmap(QSize(32, 32), ratio).toImage();
    // The icon at the ratio must be the ratio-1 pixmap enlarged in the same way, each pixel a copy
    // of one source pixel.
    QCOMPARE(about.size(), QSize(32, 32) * ratio);
    const QImage one = s->A().BitBtn1->icon().pixmap(QSize(32, 32), 1.0).toImage();
    for (int v = 0; v < about.height(); ++v)
      for (int u = 0; u < about.width(); ++u) QCOMPARE(about.pixel(u, v), one.pixel(int(u / ratio), int(v / ratio)));
  }

  // The rows show FailureText adding a full stop after a final letter or digit, Japanese included.
  // It adds none after a full stop or a closing bracket, and an empty message stays empty.
  void failureText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("japanese") << "ファイル a は開けません"
                              << "ファイル a は開けません.";
    QTest::newRow("digit") << "JPEG エラー #5"
                           << "JPEG エラー #5.";
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("dot") << "done."
                         << "done.";
    QTest::newRow("below dot") << "(x)"
                               << "(x)";
    QTest::newRow("empty") << ""
                           << "";
  }
  void failureText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(FailureText(message), shown);
  }

  void guardedShowsTheFailureAndGoesOn() {
    // Guarded catches the thrown TVyrError, shows its text as one critical message with the added
    // full stop, and returns false. A body that throws nothing returns true.
    const bool done = Guarded(&s->M(), [] { throw vyr::TVyrError("ストリームへの書き込みエラー"); });
    QVERIFY(!done);
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    QCOMPARE(s->desktop.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(s->desktop.messages[0].text, QString("ストリームへの書き込みエラー."));
    QVERIFY(Guarded(&s->M(), [] {}));
  }
};

#include "windows_test.moc"
// The caller owns the returned object; main wraps it in a unique_ptr.
QObject* MakeWindowsTest() { return new TWindowsTest; }
