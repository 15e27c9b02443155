// SPDX-License-Identifier: MIT
#include "MainUnit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>
#include <cstdio>
#include <ctime>

#include "AboutUnit1.h"
#include "ErrorUnit1.h"
#include "GraphUnit1.h"
#include "failure.h"
#include "files.h"
#include "fonts.h"
#include "help_page.h"
#include "lang.h"
#include "window_frame.h"

namespace {

// A single border that cannot be resized, with minimise and close boxes.
constexpr Qt::WindowFlags kMainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint;

// Paths go to the files layer as the bytes the system names them by.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString PathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QString WithExtension(const QString& name, std::string_view extension) {
  return PathText(vyr::ApplyExtensionRule(PathBytes(name), extension));
}

QString BaseNameOf(const QString& path) { return PathText(vyr::BaseName(PathBytes(path))); }

QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(PGothicFont(16));
  label->adjustSize();
  label->move(left, top);
  return label;
}

QLineEdit* AddEdit(QWidget* parent, const char* name, const QRect& place) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(place);
  return edit;
}

// The menu bar as the platform the program was written for has it, whatever the desktop's
// style: Alt pressed and released alone takes the keyboard to the bar, where the arrow keys
// move, Enter or Space choose and Esc goes back. The bar forgets the Alt at any other key, a
// click or a change of focus, so Alt+Tab leaves it as it was.
class TMenuKeysStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }

  // With the keyboard on the bar, its title is highlighted as an open menu's is, so that the
  // learner sees where the arrows are; a style may show it only while its menu is open. The
  // mouse passing over the bar, which does not take the keyboard, shows what it did.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected) &&
        !(item->state & State_Sunken) && widget != nullptr && widget->hasFocus()) {
      QStyleOptionMenuItem highlighted = *item;
      highlighted.state |= State_Sunken;
      QProxyStyle::drawControl(element, &highlighted, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

TFormM::TFormM()
    : QMainWindow(nullptr, kMainWindowFlags),
      OpenDialog1(TFileDialogMode::fdOpen, QStringLiteral("グラフィック記述言語 (*.vyr)"), QStringLiteral("*.vyr")),
      SaveDialog1(TFileDialogMode::fdSave, QStringLiteral("グラフィック描画言語 (noname.vyr)"),
                  QStringLiteral("noname")),
      SaveDialog2(TFileDialogMode::fdSave, QStringLiteral("JPGファイル (*.jpg)"), QStringLiteral("noname")),
      SaveDialog3(TFileDialogMode::fdSave, QStringLiteral("BMPファイル (*.bmp)"), QStringLiteral("noname")),
      snapshots([this] {
        return TSnapshotKeeper::TListing{Memo1->Lines(), vyr::BaseName(PathBytes(ProgramFileName))};
      }) {
  setObjectName(QStringLiteral("FormM"));
  setWindowTitle(QStringLiteral("VYRリスト"));
  setFont(PGothicFont(12));
  SetBackground(this, ButtonFaceColor());

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(361, 561);
  setCentralWidget(client);
  // The window sizes itself to its menu and client area and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  Memo1 = new TListEdit(client);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(0, 0, 357, 489);
  Memo1->setFont(GothicFont(15));
  QPalette info = Memo1->palette();
  info.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
  info.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
  Memo1->setPalette(info);
  Memo1->setPlainText(QStringLiteral("REM\nEND\n"));

  Panel1 = new QFrame(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 496, 361, 65);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label2 = AddLabel(Panel1, "Label2", QStringLiteral("ファイル名"), 12, 9);
  Edit1 = AddEdit(Panel1, "Edit1", QRect(8, 29, 329, 20));
  Edit1->setReadOnly(true);
  Edit1->setText(QStringLiteral("noname"));
  Label1 = AddLabel(Panel1, "Label1", QStringLiteral("行番号"), 220, 9);
  Mmln = AddEdit(Panel1, "Mmln", QRect(272, 5, 65, 20));

  setTabOrder(Memo1, Mmln);
  setTabOrder(Mmln, Edit1);
  Memo1->setFocus();

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  File1 = MainMenu1->addMenu(QStringLiteral("ファイル"));
  File1->setObjectName(QStringLiteral("File1"));
  N1 = AddItem(File1, "N1", QStringLiteral("開　　く"), &TFormM::N1Click);
  Save2 = AddItem(File1, "Save2", QStringLiteral("上書き保存"), &TFormM::Save2Click);
  Save1 = AddItem(File1, "Save1", QStringLiteral("名前を付け保存"), &TFormM::Save1Click);
  N2 = AddItem(File1, "N2", QStringLiteral("終了する"), &TFormM::N2Click);
  N4 = AddItem(nullptr, "N4", QStringLiteral("描画実行"), &TFormM::N4Click);
  imgsave = MainMenu1->addMenu(QStringLiteral("画像保存"));
  imgsave->setObjectName(QStringLiteral("imgsave"));
  BMP = AddItem(imgsave, "BMP", QStringLiteral("BMP保存"), &TFormM::BMPClick);
  JPG = AddItem(imgsave, "JPG", QStringLiteral("JPG保存"), &TFormM::JPGClick);
  N6 = AddItem(nullptr, "N6", QStringLiteral("画像消去"), &TFormM::N6Click);
  Help1 = MainMenu1->addMenu(QStringLiteral("ヘルプ"));
  Help1->setObjectName(QStringLiteral("Help1"));
  N3 = AddItem(Help1, "N3", QStringLiteral("Ｖｅｒ"), &TFormM::N3Click);
  Help2 = AddItem(Help1, "Help2", QStringLiteral("ヘルプ"), &TFormM::Help2Click);

  auto* menuKeys = new TMenuKeysStyle;
  menuKeys->setParent(MainMenu1);
  MainMenu1->setStyle(menuKeys);
  // F10 does what Alt alone does: the bar takes the keyboard with its first title highlighted
  // and no menu open, and a second F10 goes back. The bar has no call for that state of its
  // own (setActiveAction opens the menu), so it is given the Alt press and release it answers.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    // Made as the system reports them, with the modifiers from before the key: the event
    // itself adds Alt to a press of Alt (and takes it from a release).
    QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(this, &altReleased);
  });

  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
  connect(Memo1, &TListEdit::Clicked, this, [this] { Guarded(this, [this] { Memo1Click(); }); });
  connect(Memo1, &TListEdit::KeyReleased, this, [this] { Guarded(this, [this] { Memo1KeyUp(); }); });

  PlaceOuterCorner(this, QPoint(745, 96));
  FormCreate();
}

TFormM::~TFormM() {
  // The list outlives the members, the snapshot among them: nothing it does as it goes may
  // reach them.
  disconnect(Memo1, nullptr, this, nullptr);
}

QAction* TFormM::AddItem(QMenu* menu, const char* name, const QString& caption, void (TFormM::*handler)()) {
  auto* item = new QAction(caption, this);
  item->setObjectName(QString::fromLatin1(name));
  if (menu != nullptr) {
    menu->addAction(item);
  } else {
    MainMenu1->addAction(item);
  }
  connect(item, &QAction::triggered, this, [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); });
  return item;
}

void TFormM::UseWindows(TFormG& formG, TFormE& formE, TFormA& formA) {
  formG_ = &formG;
  formE_ = &formE;
  formA_ = &formA;
}

void TFormM::FormCreate() {
  ProgramFileName = QStringLiteral("noname.vyr");
  ProgramChanged = false;
}

void TFormM::closeEvent(QCloseEvent* event) {
  if (Guarded(this, [this] { FormClose(); })) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TFormM::FormClose() {
  // A cancelled save as still ends the program; only a failed one keeps it open.
  if (ProgramChanged) Save1Click();
  // Cancelled: the listing ends with the program, so a copy of it is kept first.
  KeepListingForRecovery();
}

void TFormM::N1Click() {
  if (!OpenDialog1.Execute(this)) return;
  OpenProgramFile(OpenDialog1.FileName);
}

void TFormM::OpenProgramFile(const QString& path) {
  // Before the file is read, as the dialog takes a choice whatever the file turns out to be.
  OpenDialog1.FileName = path;
  const std::string text = vyr::ReadProgramFile(PathBytes(path));
  // The file could be read, so the list's text is about to go.
  KeepListingForRecovery();
  Memo1->SetListing(text);
  ProgramFileName = path;
  SaveDialog1.FileName = BaseNameOf(path);
  SetPictureDialogNames(path);
  Edit1->setText(ProgramFileName);
  ProgramChanged = false;
  snapshots.Discard();
}

void TFormM::Save2Click() {
  SaveDialog1.FileName = ProgramFileName;
  vyr::WriteProgramFile(PathBytes(ProgramFileName), Memo1->ListingBytes());
  ProgramChanged = false;
  snapshots.Discard();
  TDesktop::Current().ShowMessage(this, QMessageBox::NoIcon, QStringLiteral("上書き保存をしました"));
}

void TFormM::Save1Click() {
  if (!SaveDialog1.Execute(this)) return;
  SaveDialog1.FileName = WithExtension(SaveDialog1.FileName, ".vyr");
  vyr::WriteProgramFile(PathBytes(SaveDialog1.FileName), Memo1->ListingBytes());
  ProgramFileName = SaveDialog1.FileName;
  SetPictureDialogNames(ProgramFileName);
  Edit1->setText(ProgramFileName);
  ProgramChanged = false;
  snapshots.Discard();
}

void TFormM::N2Click() { close(); }

void TFormM::Memo1Change() {
  ProgramChanged = true;
  recoveryKept_ = false;
  snapshots.Changed();
}

void TFormM::KeepListingForRecovery() noexcept {
  if (!ProgramChanged || recoveryKept_) return;
  try {
    vyr::KeepRecoveryCopy(vyr::RecoveryFolder(), vyr::BaseName(PathBytes(ProgramFileName)), Memo1->ListingBytes(),
                          std::time(nullptr));
    recoveryKept_ = true;
    // The copy holds the same changes; where it cannot be kept, the snapshot stays.
    snapshots.Discard();
  } catch (const std::exception& failure) {
    // No question may hold up the open or the end of the program, so this is all that is said.
    std::fprintf(stderr, "vyr: the listing could not be kept for recovery: %s\n", failure.what());
  }
}

void TFormM::Memo1Click() { Mmln->setText(QString::number(Memo1->CaretLine())); }

void TFormM::Memo1KeyUp() { Mmln->setText(QString::number(Memo1->CaretLine())); }

void TFormM::N4Click() {
  Memo1->ClearMarkedLine();
  vyr::TTextListing listing(Memo1->ListingBytes());
  vyr::TRunResult result;
  try {
    result = vyr::RunProgram(listing, *formE_, *formG_, formG_->Picture);
  } catch (...) {
    // What the run normalised before it failed stays normalised, as it would have had the
    // run edited the list line by line.
    WriteListingBack(listing);
    throw;
  }
  WriteListingBack(listing);
  // The failing line's number counts the lines as written back.
  if (result.Failed()) Memo1->MarkLine(result.line);
}

void TFormM::WriteListingBack(const vyr::TTextListing& listing) {
  if (listing.Edited()) {
    Memo1->WriteBack(listing.Text());
    // Each line the run wrote back is a change of the program, also where it kept its text.
    Memo1Change();
  }
  formG_->ShowPicture();
}

void TFormM::SetPictureDialogNames(const QString& programFile) {
  SaveDialog2.FileName = BaseNameOf(programFile);
  SaveDialog3.FileName = SaveDialog2.FileName;
}

void TFormM::BMPClick() {
  if (!SaveDialog3.Execute(this)) return;
  QString name = SaveDialog3.FileName;
  name.remove(QLatin1Char('*'));
  SaveDialog3.FileName = WithExtension(name, ".bmp");
  vyr::WriteBmpFile(PathBytes(SaveDialog3.FileName), formG_->Picture.Get());
  formG_->ShowPicture();
}

void TFormM::JPGClick() {
  if (!SaveDialog2.Execute(this)) return;
  SaveDialog2.FileName = WithExtension(SaveDialog2.FileName, ".jpg");
  vyr::WriteJpegFile(PathBytes(SaveDialog2.FileName), formG_->Picture.Get());
  formG_->ShowPicture();
}

void TFormM::N6Click() {
  vyr::ClearPicture(formG_->Picture.Get());
  formG_->ShowPicture();
}

void TFormM::N3Click() {
  if (!formA_->isVisible()) formA_->show();
}

void TFormM::Help2Click() {
  if (const auto page = FindHelpPage()) TDesktop::Current().OpenDocument(QUrl::fromLocalFile(*page));
}
