// Controls placed on a window's canvas. A control is a QObject owned by its window; members
// that refer to a control hold a QPointer (or its id). Its ORIGIN is its lower-left corner in
// the window's canvas coordinates (y up). Notifications go to the owner window's event
// methods (BUTTONCLICK, EDITCHANGE, LISTBOXSELECT, ...).
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/events.h"
#include "platform/gui/geometry.h"
#include "platform/gui/templates.h"

class QWidget;
class QImage;

namespace platform::gui {

class Window;
class MENU;

class Control : public QObject {
 public:
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Window* OWNER() const;
  QWidget* widget() const;  // nullptr once destroyed
  int CONTROLID() const { return id_; }
  ControlKind kind() const { return kind_; }

  // The label name the code knows the control by, kept in upper case.
  std::string NAME() const { return name_; }
  void NAME(std::string_view name);

  // Caption (buttons, fixed texts, group boxes) or text (edits, combo box edit part).
  virtual std::string CAPTION() const;
  virtual void CAPTION(const std::string& text);
  virtual std::string TEXTVALUE() const { return CAPTION(); }
  virtual void TEXTVALUE(const std::string& text) { CAPTION(text); }

  Point ORIGIN() const;
  void ORIGIN(Point origin);
  Dimension SIZE() const;
  void SIZE(Dimension size);
  BoundingBox BOUNDINGBOX() const;

  void SHOW();
  void HIDE();
  bool ISVISIBLE() const;
  void ENABLE();
  // A disabled control lets mouse events through to its window (unless told otherwise).
  void DISABLE();
  bool ISENABLED() const;
  void MOUSETHROUGHWHENDISABLED(bool on);
  void SETFOCUS();
  bool HASFOCUS() const;
  void DESTROY();  // hides the control and deletes it later

  void FONT(const QFont& font);
  QFont FONT() const;
  void TEXTCOLOR(const QColor& colour);
  void TOOLTIP(const std::string& text);
  void CONTEXTMENU(MENU* menu);
  MENU* CONTEXTMENU() const;
  // Shows the context menu as a right click on the control does (the control takes the focus,
  // PREPARECONTEXTMENU sets the items, then the menu shows).
  void OPENCONTEXTMENU();
  // Called with the control's context menu before it shows, to set its items.
  virtual void PREPARECONTEXTMENU(MENU& menu) {}

 protected:
  Control(Window* owner, int id, ControlKind kind, QWidget* widget, Point origin, Dimension size);
  void notifyClick();
  void notifyEditChange();
  void notifyFocus(bool gotFocus);
  void notifySelect();
  void showContextMenu(const QPoint& at);

 private:
  QPointer<Window> owner_;
  QPointer<QWidget> widget_;
  QPointer<MENU> contextMenu_;
  int id_ = 0;
  ControlKind kind_;
  std::string name_;
  bool mouseThroughWhenDisabled_ = true;
};

// Runs a standard edit command (UNDO, CUT, COPY, PASTE, CLEAR, SELECTALL) on an edit control;
// FALSE when the control is no edit or the name no edit command.
bool runEditCommand(Control* control, std::string_view name);

// Predefined colours of TEXTCOLOR by number (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, ... 15 white).
QColor predefinedColour(int number);

class FIXEDTEXT : public Control {
 public:
  FIXEDTEXT(Window* owner, int id, Point origin, Dimension size, TextAlign align = TextAlign::Left,
            std::uint32_t styles = 0);
};

class GROUPBOX : public Control {
 public:
  GROUPBOX(Window* owner, int id, Point origin, Dimension size);
};

class PUSHBUTTON : public Control {
 public:
  PUSHBUTTON(Window* owner, int id, Point origin, Dimension size, bool isDefault = false);
  void CLICK();  // as if the user clicked it
};

class RADIOBUTTON : public Control {
 public:
  RADIOBUTTON(Window* owner, int id, Point origin, Dimension size);
  bool PRESSED() const;
  void PRESSED(bool on);  // pressing one releases the others of its group
  void CLICK();
};

class CHECKBOX : public Control {
 public:
  CHECKBOX(Window* owner, int id, Point origin, Dimension size);
  bool CHECKED() const;
  void CHECKED(bool on);
  void CLICK();
};

class SINGLELINEEDIT : public Control {
 public:
  SINGLELINEEDIT(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  std::string CAPTION() const override;
  void CAPTION(const std::string& text) override;
  bool MODIFIED() const;
  void MODIFIED(bool on);
  // The most characters the edit takes (typed, pasted or set); 0 or less: no limit, which is how an
  // edit starts.
  void LIMITTEXT(int characters);
  void DIGITSONLY(bool on);
  void READONLY(bool on);
  void SELECTALL();
  void CUT();
  void COPY();
  void PASTE();
  void UNDO();
  void CLEAR();
  // The selected text ("" when nothing is selected), and whether UNDO can undo a change.
  std::string SELECTEDTEXT() const;
  bool ISSELECTIONEMPTY() const { return SELECTEDTEXT().empty(); }
  bool CANUNDO() const;
};

class MULTILINEEDIT : public Control {
 public:
  MULTILINEEDIT(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  std::string CAPTION() const override;
  void CAPTION(const std::string& text) override;
  bool MODIFIED() const;
  void MODIFIED(bool on);
  void ALIGNMENT(TextAlign align);
  int LINECOUNT() const;                   // lines as wrapped on screen
  std::string GETLINE(int lineNo) const;   // 1-based, as wrapped; "" past the end
  // The first `maxLines` lines as GETLINE gives them, laid out once: the text beyond those lines
  // is not looked at, however long it is (a hidden edit is not laid out whole).
  std::vector<std::string> LINES(int maxLines) const;
  int FIRSTVISIBLELINE() const;            // 1-based, as wrapped: the line at the top of the view
  void SCROLLTOTOP();                      // shows the text from its first line
  void SELECTALL();
  void CUT();
  void COPY();
  void PASTE();
  void UNDO();
  void CLEAR();
  void READONLY(bool on);
  // The selected text, lines separated by CR LF as in CAPTION ("" when nothing is selected), and
  // whether UNDO can undo a change of the user's (text set by CAPTION is none).
  std::string SELECTEDTEXT() const;
  bool ISSELECTIONEMPTY() const { return SELECTEDTEXT().empty(); }
  bool CANUNDO() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the held text into the edit's document (no change of the text, so no EDITCHANGE).
  void placeHeldText() const;
  // Puts the head of the held text into the document: its lines that the edit can show, and a
  // few more; the whole text when that is all of it.
  void placeHead() const;
  // The text of the edit while its document does not hold all of it, its lines ended by LF as the
  // document would split them. The document lays out all of its text, and a very long text takes
  // it seconds or minutes, so text the program sets is held here while the edit is hidden (a text
  // block in preview mode, one being loaded), and while it shows without the keyboard focus its
  // document holds only the head of it (a box shows no more). The whole text goes into the
  // document when the user turns to the edit (focus, key, mouse, wheel, drop) or an edit command
  // needs it. The lines the previews and the printers draw come from here meanwhile. An edit
  // with a scroll bar always takes its whole text when it shows.
  mutable QString held_;
  mutable bool holding_ = false;
  // The length of the head of held_ in the document; -1 when it holds none, or one laid out for
  // another size or font of the edit.
  mutable qsizetype headLength_ = -1;
  mutable bool placing_ = false;
  bool scrolls_ = false;
};

// The clipboard as the edit commands see it; made for a test and dropped.
class CLIPBOARD {
 public:
  // TRUE when the clipboard holds text PASTE would insert.
  bool ISTEXTAVAILABLE() const;
};

// Common item list of list and combo boxes: 1-based positions, each item with a text and a
// value apart from it (the value defaults to the text).
class ListControl : public Control {
 public:
  int ADDITEM(const std::string& text, const std::string& value = {});  // returns the position
  void DELETEITEM(int itemNo);
  void CLEAR();
  int ITEMCOUNT() const;
  std::string GETITEM(int itemNo) const;        // text, "" when out of range
  std::string GETITEMVALUE(int itemNo) const;   // value, "" when out of range
  int CURRENTITEMNO() const;                    // 0 when nothing is selected
  void CURRENTITEMNO(int itemNo);               // 0 clears the selection
  std::string CURRENTITEM() const;              // text of the selection
  std::string VALUE() const;                    // value of the selection
  // Case-insensitive search from after startNo: exact match of the whole text, or prefix.
  int FINDITEM(const std::string& text, bool exact, int startNo = 0) const;
  bool SORTED() const { return sorted_; }

 protected:
  ListControl(Window* owner, int id, ControlKind kind, QWidget* widget, Point origin, Dimension size,
              bool sorted);
  virtual int rowCount() const = 0;
  virtual std::string rowText(int row) const = 0;
  virtual std::string rowValue(int row) const = 0;
  virtual void insertRow(int row, const std::string& text, const std::string& value) = 0;
  virtual void removeRow(int row) = 0;
  virtual void clearRows() = 0;
  virtual int currentRow() const = 0;
  virtual void setCurrentRow(int row) = 0;

 private:
  bool sorted_ = false;
};

class LISTBOX : public ListControl {
 public:
  LISTBOX(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  std::vector<int> SELECTEDITEMS() const;  // multi-select boxes, 1-based

 protected:
  int rowCount() const override;
  std::string rowText(int row) const override;
  std::string rowValue(int row) const override;
  void insertRow(int row, const std::string& text, const std::string& value) override;
  void removeRow(int row) override;
  void clearRows() override;
  int currentRow() const override;
  void setCurrentRow(int row) override;
};

class COMBOBOX : public ListControl {
 public:
  COMBOBOX(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  std::string CAPTION() const override;  // the edit part's text
  void CAPTION(const std::string& text) override;

 protected:
  int rowCount() const override;
  std::string rowText(int row) const override;
  std::string rowValue(int row) const override;
  void insertRow(int row, const std::string& text, const std::string& value) override;
  void removeRow(int row) override;
  void clearRows() override;
  int currentRow() const override;
  void setCurrentRow(int row) override;
};

// A static picture (bitmap or icon) drawn at the control's size.
class FIXEDBITMAP : public Control {
 public:
  FIXEDBITMAP(Window* owner, int id, Point origin, Dimension size);
  void IMAGE(const QImage& image);
};

// Icon control: takes the size of its icon, keeping its top left corner.
class FIXEDICON : public Control {
 public:
  FIXEDICON(Window* owner, int id, Point origin, Dimension size);
  void IMAGE(const QImage& image);
};

// Up-down control with a range; its buddy edit (when given) shows the value. A vertical one has
// up and down arrows and reports its spins to the window's VERTICALSPIN, a horizontal one left
// and right arrows (left lowers the value) and HORIZONTALSPIN.
class UPDOWN : public Control {
 public:
  UPDOWN(Window* owner, int id, Point origin, Dimension size, bool horizontal = false);
  bool ISHORIZONTAL() const { return horizontal_; }
  void RANGE(int low, int high);
  int VALUE() const;
  void VALUE(int value);
  void BUDDY(SINGLELINEEDIT* edit);
  void SPINUP();
  void SPINDOWN();

 private:
  void spun();
  int low_ = 0, high_ = 100, value_ = 0;
  bool horizontal_ = false;
  QPointer<SINGLELINEEDIT> buddy_;
};

// A report-style list view: named columns with headers, rows of cell texts addressed by column
// name (so rows read the same when the user reorders the columns), 1-based rows. Selection
// changes notify the window's LISTVIEWSELECT.
class LISTVIEW : public Control {
 public:
  LISTVIEW(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  // Appends a column; its width is in average characters of the control's font, its header
  // the caption (the name when empty).
  void ADDCOLUMN(std::string_view name, int widthChars, std::string_view caption = {});
  void COLUMNCAPTION(std::string_view name, std::string_view caption);
  int COLUMNCOUNT() const;
  std::vector<std::string> columnNames() const;  // in their present display order
  // Appends a row; cells are (column name, text); unknown columns are ignored.
  int ADDITEM(const std::vector<std::pair<std::string, std::string>>& cells);
  int ITEMCOUNT() const;
  std::string GETITEMTEXT(int itemNo, std::string_view column) const;
  void DELETEITEM(int itemNo);
  void DELETEALL();
  std::vector<int> SELECTEDITEMS() const;  // in list order
  bool ISSELECTED(int itemNo) const;
  void SELECTITEM(int itemNo, bool on = true);
  void MULTISELECT(bool on);
  void FULLROWSELECT(bool on);
  void HEADERDRAGDROP(bool on);

 private:
  int columnIndex(std::string_view name) const;
  // Widens a column whose header text does not fit its width; never narrows one.
  void fitHeader(int column);
  std::vector<std::string> names_;
};

// A control that paints itself: derive and override EXPOSE and the mouse events.
class CUSTOMCONTROL : public Control {
 public:
  CUSTOMCONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles = 0);
  std::uint32_t STYLES() const { return styles_; }
  void STYLES(std::uint32_t s) { styles_ = s; }
  void REPAINT();
  virtual void EXPOSE(ExposeEvent& event) {}
  virtual void MOUSEBUTTONDOWN(const MouseEvent& event) {}
  virtual void MOUSEBUTTONUP(const MouseEvent& event) {}
  virtual void MOUSEBUTTONDOUBLECLICK(const MouseEvent& event) {}
  virtual void MOUSEMOVE(const MouseEvent& event) {}

 private:
  std::uint32_t styles_ = 0;
};

}  // namespace platform::gui
