// The browse view of a data window: a grid bound to a data server, one row per record in the
// server's controlling order, one column per field. Cells are edited in place by a one-line cell
// editor; when the edit ends, __ENDEDITFIELD(key) runs before the cell is written, and a
// changed value is reported to the owner window as a field-change notification.
//
// The grid keeps its server on the record of its current row. After operations that change the
// set or order of rows (append, delete and pack, zap and append) the owner calls REFRESH; the
// grid then reads the rows again and follows the server's current record.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/runtime/value.h"

class QWidget;

namespace platform::gui {

class Window;
class DATABROWSER;

// Notification codes a browser sends its owner.
constexpr int NOTIFYFIELDCHANGE = 1;   // a field of the current record has a new value
constexpr int NOTIFYRECORDCHANGE = 2;  // another record became current
constexpr int NOTIFYFILECHANGE = 3;    // the rows were read again

// Key codes that end a cell edit.
constexpr int KEYENTER = 13;
constexpr int KEYESCAPE = 27;
constexpr int KEYTAB = 9;
constexpr int KEYPAGEUP = 33;
constexpr int KEYPAGEDOWN = 34;
constexpr int KEYARROWUP = 38;
constexpr int KEYARROWDOWN = 40;
constexpr int KEYNONE = 0;  // the editor lost the focus

// An owner window that wants the browser's notifications derives from this as well.
class BrowseNotifyTarget {
 public:
  virtual ~BrowseNotifyTarget() = default;
  // code is one of the NOTIFY... constants; description names the field (field change) or is empty.
  virtual platform::Value NOTIFY(int code, const std::string& description) = 0;
};

// Display and entry form of a value of a field: character fields with their trailing blanks
// dropped, numbers with the field's decimals, logicals as "T" or "F".
std::string cellText(const platform::Value& value, char type, int decimals);
// The value that the text of a cell editor stands for ("T", "Y" are TRUE for logicals; a number
// that does not parse is 0). Character text is kept as typed.
platform::Value cellValue(const std::string& text, char type);
// Applies a column picture to typed text: "!" turns letters to upper case and the number of
// picture characters limits the length; "L" takes one letter of T, F, Y, N (upper case).
std::string applyPicture(std::string_view picture, std::string_view text);

class DATACOLUMN {
 public:
  std::string NAME() const { return name_; }  // the field name
  std::string CAPTION() const { return caption_; }
  void CAPTION(std::string caption);
  std::string PICTURE() const { return picture_; }
  void PICTURE(std::string picture);
  char TYPE() const { return type_; }
  int WIDTH() const { return width_; }
  int DECIMALS() const { return decimals_; }
  int fieldPos() const { return fieldPos_; }
  // The current row's value of this field (NIL when the grid has no current row).
  platform::Value VALUE() const;
  // Characters the editor of this column accepts.
  int maxLength() const;

 private:
  friend class DATABROWSER;
  DATABROWSER* browser_ = nullptr;
  std::string name_, caption_, picture_;
  char type_ = 'C';
  int width_ = 0, decimals_ = 0, fieldPos_ = 0, index_ = 0;
};

// The open cell editor.
class CELLEDIT {
 public:
  std::string TEXTVALUE() const;
  void TEXTVALUE(const std::string& text);
  // The value the cell held when the edit began, and its text.
  platform::Value VALUE() const { return value_; }
  std::string valueText() const;
  // TRUE when the text was changed by typing during this edit.
  bool MODIFIED() const { return modified_; }
  void MODIFIED(bool on) { modified_ = on; }
  // The grid offers no embedded objects; kept for the checks that skip them.
  bool ISOLEOBJECT() const { return false; }
  QLineEdit* widget() const { return edit_.data(); }
  // Types text as the user would: the column picture applies and MODIFIED is set.
  void TYPE(const std::string& text);

 private:
  friend class DATABROWSER;
  QPointer<QLineEdit> edit_;
  const DATACOLUMN* column_ = nullptr;
  platform::Value value_;
  bool modified_ = false;
};

class DATABROWSER {
 public:
  explicit DATABROWSER(Window* owner);
  virtual ~DATABROWSER();
  DATABROWSER(const DATABROWSER&) = delete;
  DATABROWSER& operator=(const DATABROWSER&) = delete;

  Window* OWNER() const;
  QTableView* widget() const;

  // Binds the grid to a server (nullptr unbinds): one column per field, captions from the
  // fields' labels (else the field names), then the rows are read.
  void USE(platform::DBSERVER* server);
  platform::DBSERVER* SERVER() const { return server_; }

  int COLUMNCOUNT() const { return static_cast<int>(columns_.size()); }
  DATACOLUMN* GETCOLUMN(std::string_view name);  // by field name, letter case ignored
  DATACOLUMN* GETCOLUMN(int n);                   // 1-based
  DATACOLUMN* CURRENTCOLUMN() const;
  void SETCOLUMNFOCUS(DATACOLUMN* column);

  int ROWCOUNT() const;
  int CURRENTROW() const;    // 1-based; 0 when the grid is empty
  long CURRENTRECNO() const; // 0 when the grid is empty
  // The record number shown in a row (1-based), 0 when out of range.
  long recordAt(int row) const;
  // The text a cell shows.
  std::string cellAt(int row, std::string_view field) const;
  // Makes a row current and puts the server on its record.
  void SELECTROW(int row);
  // Moves the cell focus by columns within the current row (Tab +1, Shift+Tab -1); it stops at
  // the first and the last column and never wraps into another row.
  void stepColumn(int step);

  // Reads every row again in the server's current order and makes the server's current record
  // the current row (the nearest row when it is gone).
  void REFRESH();

  // --- editing -------------------------------------------------------------------------------
  // Opens the cell editor on the current cell, as Enter does; FALSE when there is no row.
  bool EDITCELL();
  CELLEDIT* EDITOR() const { return editor_.get(); }
  // Ends an open edit with a key; does nothing when no edit is open or an end is under way.
  // Every way of ending an edit (keys, focus, a move to another row, owner) passes here, and
  // the hook always runs with the server on the edited record, so checks of the edited row see
  // that row; afterwards the server follows the grid's current row again.
  void ENDEDIT(int key);
  // The end-of-edit hook, with the key that ended the edit (27 is Escape). The base stores the
  // editor's text in the field unless the key is Escape or the text was not changed, tells the
  // owner when the value changed, and closes the editor.
  virtual DATABROWSER& __ENDEDITFIELD(int key);
  // The column and the record of the cell being edited (nullptr, 0 when none).
  DATACOLUMN* __GETCOLUMN() const { return editor_ ? editColumn_ : nullptr; }
  long __GETRECORDNO() const { return editor_ ? editRecno_ : 0; }

  // --- used by the grid's widgets ------------------------------------------------------------
  void currentRowChanged(int row);
  platform::Value valueAt(int row, int column) const;
  std::string captionAt(int column) const;

 private:
  struct Row {
    long recno = 0;
    std::vector<platform::Value> values;
  };
  void readRows();
  void notify(int code, const std::string& description);
  void closeEditor();

  QPointer<Window> owner_;
  QPointer<QTableView> view_;
  class Model;
  Model* model_ = nullptr;
  platform::DBSERVER* server_ = nullptr;
  std::vector<std::unique_ptr<DATACOLUMN>> columns_;
  std::vector<Row> rows_;
  std::unique_ptr<CELLEDIT> editor_;
  DATACOLUMN* editColumn_ = nullptr;
  long editRecno_ = 0;
  int editRow_ = -1;
  bool ending_ = false;
  bool following_ = false;
  friend class DATACOLUMN;
};

}  // namespace platform::gui
