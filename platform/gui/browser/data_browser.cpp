/*
 * Shows a data server's records in a table grid and edits one cell at a time. The browser reads
 * every record, from the top in the server's order, into its rows_ cache, and the Model serves
 * counts, texts and captions from that cache. GridView turns keys and double clicks into column
 * steps and EDITCELL calls. An EditorKeys filter on the open line edit ends the edit through
 * ENDEDIT, which calls the virtual __ENDEDITFIELD and then closeEditor. The following_ flag mutes
 * row-change handling while REFRESH repositions the grid, and ending_ stops nested ends of one
 * edit.
 */
#include "platform/gui/browser/data_browser.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "platform/gui/window.h"
#include "platform/runtime/strings.h"

namespace platform::gui {

using platform::Value;

namespace {

// Compares without regard to letter case, one byte at a time; the cast to unsigned char keeps
// bytes above 127 valid for toupper.
bool sameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// --- values and pictures ---------------------------------------------------------------------

std::string cellText(const Value& value, char type, int decimals) {
  // A NIL number or logical shows as empty text; numbers use fixed notation, e.g. 3.14159 with 2
  // decimals gives "3.14", and negative decimals count as 0.
  switch (type) {
    case 'N':
      if (isNil(value)) return {};
      return QString::number(asNumber(value), 'f', std::max(0, decimals)).toStdString();
    case 'L':
      if (isNil(value)) return {};
      return asLogical(value) ? "T" : "F";
    default:
      return RTrim(asString(value));
  }
}

Value cellValue(const std::string& text, char type) {
  switch (type) {
    // The text is trimmed before Val reads it, so blanks around a number are ignored.
    case 'N': return Value(Val(Trim(text)));
    case 'L': {
      const std::string t = Trim(text);
      // TRUE only when the first non-blank character is T, t, Y or y: " yes" gives TRUE, while "N"
      // and empty text give FALSE.
      return Value(!t.empty() && std::string_view("TtYy").find(t[0]) != std::string_view::npos);
    }
    case 'C':
    case 'M': return Value(text);
    // Any other type gives NIL, and __ENDEDITFIELD skips the write when it sees NIL.
    default: return Value{};
  }
}

// Works on a QString, so lengths and positions count UTF-16 units rather than UTF-8 bytes.
std::string applyPicture(std::string_view picture, std::string_view text) {
  QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (picture.empty()) return t.toStdString();
  if (picture == "L") {
    // The first T, F, Y or N in any case wins and comes back upper-case: "xy" gives "Y", and text
    // with none of them gives "".
    for (QChar c : t) {
      const QChar u = c.toUpper();
      if (u == 'T' || u == 'F' || u == 'Y' || u == 'N') return QString(u).toStdString();
    }
    return {};
  }
  const QString p = QString::fromUtf8(picture.data(), static_cast<qsizetype>(picture.size()));
  // The picture's length caps the text, and only "!" positions change: picture "!!X" with "abcd"
  // gives "ABc".
  if (t.size() > p.size()) t.truncate(p.size());
  for (qsizetype i = 0; i < t.size(); ++i)
    if (p[i] == '!') t[i] = t[i].toUpper();
  return t.toStdString();
}

// --- columns and the editor --------------------------------------------------------------------

void DATACOLUMN::CAPTION(std::string caption) {
  caption_ = std::move(caption);
  // Guarded because the column may have no browser or the view may already be gone; the header
  // signal makes the view repaint this column's caption.
  if (browser_ && browser_->widget())
    emit browser_->widget()->model()->headerDataChanged(Qt::Horizontal, index_, index_);
}

void DATACOLUMN::PICTURE(std::string picture) {
  picture_ = std::move(picture);
  if (browser_ && browser_->widget())
    emit browser_->widget()->model()->headerDataChanged(Qt::Horizontal, index_, index_);
}

Value DATACOLUMN::VALUE() const {
  if (!browser_) return {};
  DBSERVER* server = browser_->SERVER();
  // Reads from the server rather than the row cache, which relies on the browser keeping the
  // server on the current row's record.
  if (server && server->isOpen() && !server->Eof() && browser_->CURRENTROW() > 0)
    return server->FIELDGET(fieldPos_);
  return {};
}

int DATACOLUMN::maxLength() const {
  if (picture_ == "L" || type_ == 'L') return 1;
  if (!picture_.empty()) return static_cast<int>(QString::fromStdString(picture_).size());
  // With no picture the field width applies, but at least 1, so a zero-width field still takes one
  // character.
  return std::max(1, width_);
}

std::string CELLEDIT::TEXTVALUE() const { return edit_ ? edit_->text().toStdString() : std::string(); }

void CELLEDIT::TEXTVALUE(const std::string& text) {
  if (edit_) edit_->setText(QString::fromStdString(text));
}

std::string CELLEDIT::valueText() const {
  return column_ ? cellText(value_, column_->TYPE(), column_->DECIMALS()) : asString(value_);
}

void CELLEDIT::TYPE(const std::string& text) {
  if (!edit_) return;
  QString t = edit_->text();
  const QString typed = QString::fromStdString(text);
  // A selection is replaced rather than added to, so right after EDITCELL selects everything, the
  // first typed character replaces the whole cell.
  if (edit_->hasSelectedText())
    t.replace(edit_->selectionStart(), edit_->selectedText().size(), typed);
  else
    t.insert(edit_->cursorPosition(), typed);
  std::string shaped = column_ ? applyPicture(column_->PICTURE(), t.toStdString()) : t.toStdString();
  QString s = QString::fromStdString(shaped);
  // The picture may leave more text than the column allows, so the result is also cut to the line
  // edit's maxLength.
  if (edit_->maxLength() < s.size()) s.truncate(edit_->maxLength());
  edit_->setText(s);
  modified_ = true;
}

// --- the grid's Qt parts ----------------------------------------------------------------------

class DATABROWSER::Model : public QAbstractTableModel {
 public:
  // Holds no data: every count, cell and caption comes from the browser's row cache.
  Model(DATABROWSER* browser, QObject* parent) : QAbstractTableModel(parent), browser_(browser) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : browser_->ROWCOUNT();
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : browser_->COLUMNCOUNT();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // The tooltip shows the same text as the cell.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const DATACOLUMN* column = browser_->GETCOLUMN(index.column() + 1);
    if (!column) return {};
    return QString::fromStdString(
        cellText(browser_->valueAt(index.row(), index.column()), column->TYPE(), column->DECIMALS()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromStdString(browser_->captionAt(section));
    // Row headers are 1-based, matching CURRENTROW and recordAt.
    return section + 1;
  }
  // The change must run between begin and end so the view drops indexes into the old rows and
  // columns before they vanish.
  void reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
  // Repaints every column of one row after an edit stores a new value.
  void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

 private:
  DATABROWSER* browser_;
};

namespace {

class GridView : public QTableView {
 public:
  GridView(DATABROWSER* browser, QWidget* parent) : QTableView(parent), browser_(browser) {
    // Qt's own editors never open; all editing goes through EDITCELL's line edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
  }

  // Ctrl+Tab leaves the grid for the next control of its window, Ctrl+Shift+Tab for the one
  // before: Tab alone moves between the grid's columns.
  static bool leavesGrid(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier);
  }
  void leave(const QKeyEvent* e) {
    // Calls the QWidget version directly, skipping the item view's override, which with tab
    // navigation on would move between cells instead of leaving the grid.
    QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
  }

 protected:
  // The order matters: Enter or F2 opens the editor, Ctrl+Tab leaves, Tab steps columns, a
  // printable key opens and types, and everything else, such as the arrows, goes to QTableView.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F2) {
      // Once a press: a held key neither opens the cell again nor reaches the dialog around it.
      if (!e->isAutoRepeat()) browser_->EDITCELL();
      return;
    }
    if (leavesGrid(e)) {
      leave(e);
      e->accept();
      return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
      browser_->stepColumn(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier) ? 1 : -1);
      e->accept();
      return;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // The key that opens the editor is also typed into it, replacing the selected old text.
      if (browser_->EDITCELL() && browser_->EDITOR()) browser_->EDITOR()->TYPE(text.toStdString());
      return;
    }
    QTableView::keyPressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The base runs first so the clicked cell is current before EDITCELL opens on it.
    QTableView::mouseDoubleClickEvent(e);
    browser_->EDITCELL();
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    // Only a change of row is reported, converted to 1-based; moving across columns leaves the
    // server where it is.
    if (current.isValid() && current.row() != previous.row()) browser_->currentRowChanged(current.row() + 1);
  }

 private:
  DATABROWSER* browser_;
};

int windowsKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Up: return KEYARROWUP;
    case Qt::Key_Down: return KEYARROWDOWN;
    case Qt::Key_PageUp: return KEYPAGEUP;
    case Qt::Key_PageDown: return KEYPAGEDOWN;
  }
  // Keys other than the four row-moving keys map to KEYNONE.
  return KEYNONE;
}

// Ends the edit on Enter, Escape, Tab, the keys that move to another row, and when the editor
// loses the focus to another part of the same window (not to a message box or a popup).
class EditorKeys : public QObject {
 public:
  EditorKeys(DATABROWSER* browser, QObject* parent) : QObject(parent), browser_(browser) {}

 protected:
  // Returning true swallows a handled key; any other key reaches the line edit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // The repeats of the press that opened the cell do not end its edit.
          if (!k->isAutoRepeat()) browser_->ENDEDIT(KEYENTER);
          return true;
        case Qt::Key_Escape: browser_->ENDEDIT(KEYESCAPE); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
          const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
          // The edit ends before the focus moves, because closeEditor gives the focus back to the
          // grid.
          browser_->ENDEDIT(KEYTAB);
          if (GridView::leavesGrid(k)) {
            if (auto* view = dynamic_cast<GridView*>(browser_->widget())) view->leave(k);
          } else {
            browser_->stepColumn(back ? -1 : 1);
          }
          return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
          // The edit ends on its own row before the grid moves to another one.
          browser_->ENDEDIT(windowsKey(k->key()));
          if (QTableView* view = browser_->widget()) {
            QKeyEvent move(QEvent::KeyPress, k->key(), k->modifiers());
            QCoreApplication::sendEvent(view, &move);
          }
          return true;
        }
        default: break;
      }
    } else if (event->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Accepting the override makes these keys arrive as key presses here instead of working a
        // dialog's default or cancel button.
        event->accept();  // a dialog around the grid must not take these keys from the editor
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // The edit stays open while another window is activated or a popup opens.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) browser_->ENDEDIT(KEYNONE);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  DATABROWSER* browser_;
};

}  // namespace

// --- the browser --------------------------------------------------------------------------------

DATABROWSER::DATABROWSER(Window* owner) : owner_(owner) {
  QWidget* parent = owner ? owner->canvas() : nullptr;
  auto* view = new GridView(this, parent);
  view_ = view;
  // Has no Qt parent; the destructor deletes it after the view.
  model_ = new Model(this, nullptr);  // outlives the view, which its owner may delete first
  view->setModel(model_);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Rows are the font height plus 6 pixels tall.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  if (parent) {
    // A canvas without a layout gets a zero-margin vertical one, so the grid fills it; a canvas
    // with a layout gets the grid added to that layout.
    if (!parent->layout()) {
      auto* layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(view);
  }
}

DATABROWSER::~DATABROWSER() {
  closeEditor();
  // view_ is a QPointer, so it is null when the owner already deleted the view; the view goes
  // before the model it displays.
  if (view_) delete view_.data();
  delete model_;
}

Window* DATABROWSER::OWNER() const { return owner_.data(); }
QTableView* DATABROWSER::widget() const { return view_.data(); }

void DATABROWSER::USE(DBSERVER* server) {
  // A pending edit is dropped unwritten, because closeEditor stores nothing.
  closeEditor();
  model_->reset([&] {
    server_ = server;
    columns_.clear();
    rows_.clear();
    if (server_ && server_->isOpen()) {
      const DbStruct fields = server_->DBSTRUCT();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        auto column = std::make_unique<DATACOLUMN>();
        column->browser_ = this;
        column->name_ = fields[i].name;
        column->type_ = fields[i].type;
        column->width_ = fields[i].length;
        column->decimals_ = fields[i].decimals;
        // fieldPos_ is 1-based for the server and index_ 0-based for the model: the third field
        // gets 3 and 2.
        column->fieldPos_ = static_cast<int>(i) + 1;
        column->index_ = static_cast<int>(i);
        const DATAFIELD* field = server_->dataField(column->fieldPos_);
        column->caption_ = field && field->fieldSpec && !field->fieldSpec->hyperLabel().caption.empty()
                               ? field->fieldSpec->hyperLabel().caption
                               : fields[i].name;
        columns_.push_back(std::move(column));
      }
    }
  });
  REFRESH();
  if (view_) view_->resizeColumnsToContents();
}

DATACOLUMN* DATABROWSER::GETCOLUMN(std::string_view name) {
  // The name is trimmed and letter case ignored, so "name " finds NAME; the first match wins.
  for (auto& c : columns_)
    if (sameFieldName(c->name_, Trim(name))) return c.get();
  return nullptr;
}

DATACOLUMN* DATABROWSER::GETCOLUMN(int n) {
  return n >= 1 && n <= COLUMNCOUNT() ? columns_[n - 1].get() : nullptr;
}

DATACOLUMN* DATABROWSER::CURRENTCOLUMN() const {
  if (!view_ || columns_.empty()) return nullptr;
  // With no current cell the first column counts as current.
  const int c = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
  return c >= 0 && c < COLUMNCOUNT() ? columns_[c].get() : nullptr;
}

void DATABROWSER::SETCOLUMNFOCUS(DATACOLUMN* column) {
  if (!view_ || !column || rows_.empty()) return;
  // CURRENTROW is 0 without a current index, which clamps to the first row.
  const int row = std::max(0, CURRENTROW() - 1);
  view_->setCurrentIndex(model_->index(row, column->index_));
  view_->scrollTo(view_->currentIndex());
}

int DATABROWSER::ROWCOUNT() const { return static_cast<int>(rows_.size()); }

int DATABROWSER::CURRENTROW() const {
  if (!view_ || rows_.empty()) return 0;
  const QModelIndex i = view_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

long DATABROWSER::CURRENTRECNO() const { return recordAt(CURRENTROW()); }

long DATABROWSER::recordAt(int row) const {
  return row >= 1 && row <= ROWCOUNT() ? rows_[row - 1].recno : 0;
}

std::string DATABROWSER::cellAt(int row, std::string_view field) const {
  for (const auto& c : columns_)
    if (sameFieldName(c->name_, field)) return cellText(valueAt(row - 1, c->index_), c->type_, c->decimals_);
  return {};
}

Value DATABROWSER::valueAt(int row, int column) const {
  // Out-of-range cells give NIL, which cellText shows as "" for numbers and logicals.
  if (row < 0 || row >= ROWCOUNT()) return {};
  const auto& values = rows_[row].values;
  return column >= 0 && column < static_cast<int>(values.size()) ? values[column] : Value{};
}

std::string DATABROWSER::captionAt(int column) const {
  return column >= 0 && column < COLUMNCOUNT() ? columns_[column]->caption_ : std::string();
}

void DATABROWSER::SELECTROW(int row) {
  if (!view_ || row < 1 || row > ROWCOUNT()) return;
  const int col = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
  view_->setCurrentIndex(model_->index(row - 1, col));
  // currentChanged fires only when the row changes, so the server is placed on the record here as
  // well.
  if (server_ && server_->RECNO() != rows_[row - 1].recno) server_->GOTO(rows_[row - 1].recno);
}

void DATABROWSER::stepColumn(int step) {
  if (!view_ || rows_.empty() || columns_.empty()) return;
  const QModelIndex i = view_->currentIndex();
  const int row = i.isValid() ? i.row() : 0;
  // Clamped, never wrapped: with 5 columns, +1 from the last column stays on it.
  const int col = std::clamp((i.isValid() ? i.column() : 0) + step, 0, COLUMNCOUNT() - 1);
  view_->setCurrentIndex(model_->index(row, col));
  view_->scrollTo(view_->currentIndex());
}

void DATABROWSER::currentRowChanged(int row) {
  // While REFRESH repositions the grid, following_ keeps this handler from ending edits, moving
  // the server or notifying.
  if (following_ || row < 1 || row > ROWCOUNT()) return;
  // A move to another row ends an edit that is still open, on the row it belongs to.
  if (editor_) ENDEDIT(KEYNONE);
  if (server_ && server_->isOpen() && server_->RECNO() != rows_[row - 1].recno) server_->GOTO(rows_[row - 1].recno);
  notify(NOTIFYRECORDCHANGE, {});
}

void DATABROWSER::readRows() {
  rows_.clear();
  if (!server_ || !server_->isOpen()) return;
  // Caches the whole table in memory, reading at most RECCOUNT rows from the top in the current
  // order, and stops early at end of file or when SKIP fails.
  const long limit = server_->RECCOUNT();
  server_->GOTOP();
  while (!server_->Eof() && static_cast<long>(rows_.size()) < limit) {
    Row row;
    row.recno = server_->RECNO();
    // Values are stored in column order, so values[index_] belongs to that column.
    for (const auto& c : columns_) row.values.push_back(server_->FIELDGET(c->fieldPos_));
    rows_.push_back(std::move(row));
    if (!server_->SKIP(1)) break;
  }
}

void DATABROWSER::REFRESH() {
  closeEditor();
  // Row and column are taken before the reset clears them.
  const int oldRow = CURRENTROW();
  const int col = view_ && view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
  // The record to follow is the server's current one, or 0 at end of file.
  const long recno = server_ && server_->isOpen() && !server_->Eof() ? server_->RECNO() : 0;
  following_ = true;
  model_->reset([&] { readRows(); });
  if (!rows_.empty() && view_) {
    int row = 0;
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.recno == recno; });
    if (it != rows_.end())
      row = static_cast<int>(it - rows_.begin());
    else
      row = std::clamp(oldRow - 1, 0, ROWCOUNT() - 1);
    view_->setCurrentIndex(model_->index(row, std::clamp(col, 0, std::max(0, COLUMNCOUNT() - 1))));
    // readRows left the server at the end, so it goes to the chosen row's record.
    server_->GOTO(rows_[row].recno);
  } else if (server_ && server_->isOpen()) {
    server_->GOTOP();
  }
  following_ = false;
  // Sent after following_ is cleared, so the owner sees normal row handling again.
  notify(NOTIFYFILECHANGE, {});
}

bool DATABROWSER::EDITCELL() {
  // An edit already open counts as success, so a second Enter or a typed key does not open
  // another.
  if (editor_) return true;
  if (!view_ || !server_ || !server_->isOpen() || rows_.empty() || columns_.empty()) return false;
  QModelIndex index = view_->currentIndex();
  if (!index.isValid()) {
    index = model_->index(0, 0);
    view_->setCurrentIndex(index);
  }
  const int row = index.row();
  const long recno = rows_[row].recno;
  // The server goes to the row's record first, so the editor starts from the stored value rather
  // than the cached one.
  if (server_->RECNO() != recno) server_->GOTO(recno);
  DATACOLUMN* column = columns_[index.column()].get();

  editor_ = std::make_unique<CELLEDIT>();
  editor_->column_ = column;
  editor_->value_ = server_->FIELDGET(column->fieldPos_);
  editColumn_ = column;
  // The edited cell is remembered apart from the current index, so ENDEDIT finds it again after
  // the grid has moved to another row.
  editRecno_ = recno;
  editRow_ = row;

  view_->scrollTo(index);
  auto* edit = new QLineEdit(view_->viewport());
  editor_->edit_ = edit;
  edit->setFrame(false);
  edit->setMaxLength(column->maxLength());
  edit->setText(QString::fromStdString(editor_->valueText()));
  // Everything is selected so the first typed character replaces the old text.
  edit->selectAll();
  edit->setGeometry(view_->visualRect(index));
  CELLEDIT* ed = editor_.get();
  // textEdited fires only on user input, not on setText, so reshaping here does not recurse; the
  // cursor keeps its place, cut to the new length.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [ed, edit, column](const QString& text) {
    const QString shaped = QString::fromStdString(applyPicture(column->PICTURE(), text.toStdString()));
    if (shaped != text) {
      const int pos = edit->cursorPosition();
      edit->setText(shaped);
      edit->setCursorPosition(std::min<int>(pos, static_cast<int>(shaped.size())));
    }
    ed->MODIFIED(true);
  });
  // The filter is a child of the line edit and goes with it.
  edit->installEventFilter(new EditorKeys(this, edit));
  edit->show();
  edit->setFocus();
  return true;
}

void DATABROWSER::ENDEDIT(int key) {
  // ending_ blocks nested calls, such as a focus loss or row change caused while the hook runs.
  if (!editor_ || ending_) return;
  ending_ = true;
  const bool open = server_ && server_->isOpen();
  if (open && editRecno_ && server_->RECNO() != editRecno_) server_->GOTO(editRecno_);
  __ENDEDITFIELD(key);
  if (server_ && server_->isOpen())
    if (const long current = CURRENTRECNO(); current && server_->RECNO() != current) server_->GOTO(current);
  ending_ = false;
}

DATABROWSER& DATABROWSER::__ENDEDITFIELD(int key) {
  if (!editor_) return *this;
  DATACOLUMN* column = editColumn_;
  // A write needs a key other than Escape, text changed by typing, an open server and a known
  // column.
  if (key != KEYESCAPE && editor_->MODIFIED() && server_ && server_->isOpen() && column) {
    const Value typed = cellValue(editor_->TEXTVALUE(), column->type_);
    if (!isNil(typed)) {
      if (server_->RECNO() != editRecno_) server_->GOTO(editRecno_);
      // A NIL result from FIELDPUT counts as failure: nothing is committed or reported.
      if (!isNil(server_->FIELDPUT(column->fieldPos_, typed))) {
        server_->COMMIT();
        // The value is read back because the server may store something other than what was typed;
        // the cache is updated only if the row still shows the edited record.
        const Value stored = server_->FIELDGET(column->fieldPos_);
        if (editRow_ >= 0 && editRow_ < ROWCOUNT() && rows_[editRow_].recno == editRecno_) {
          rows_[editRow_].values[column->index_] = stored;
          model_->rowChanged(editRow_);
        }
        // The owner is told only when the stored value differs from the start value, so retyping
        // the same text sends nothing; the editor closes first.
        if (!(stored == editor_->VALUE())) {
          const std::string name = column->name_;
          closeEditor();
          notify(NOTIFYFIELDCHANGE, name);
          return *this;
        }
      }
    }
  }
  closeEditor();
  return *this;
}

void DATABROWSER::closeEditor() {
  if (!editor_) return;
  // editor_ is emptied before cleanup, so focus changes during cleanup find no open edit.
  std::unique_ptr<CELLEDIT> editor = std::move(editor_);
  editColumn_ = nullptr;
  editRecno_ = 0;
  editRow_ = -1;
  if (QLineEdit* edit = editor->widget()) {
    // The filter is removed so the focus moves below do not reach its FocusOut handling.
    for (QObject* child : edit->children())
      if (dynamic_cast<EditorKeys*>(child)) edit->removeEventFilter(child);
    // The focus goes back to the grid before the editor is hidden: hiding the focused editor
    // would have Qt pass the focus on as with Tab, moving the grid's cell a second time.
    if (view_ && view_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
    edit->hide();
    // Deleted later because this may run inside the line edit's own key handling.
    edit->deleteLater();
  }
  if (view_ && view_->isVisible()) view_->setFocus();
}

void DATABROWSER::notify(int code, const std::string& description) {
  // Only owners deriving from BrowseNotifyTarget are told, and NOTIFY's return value is ignored; a
  // deleted owner gets nothing.
  if (auto* target = dynamic_cast<BrowseNotifyTarget*>(owner_.data())) target->NOTIFY(code, description);
}

}  // namespace platform::gui
