// DLGTHEATER: the theater setup dialog. The grid writes edits straight into the seating table;
// "Save changes" takes the snapshot "seathold.dbf", and Cancel and Return put the table back to
// "seatsave.dbf" (the state at opening) or "seathold.dbf" (the last save).
#pragma once

#include <QPointer>

#include "platform/gui/dialog_window.h"
#include "tables/formats_seating/theater/seating_data.h"

class DLGTHEATER : public platform::gui::DIALOGWINDOW {
 public:
  explicit DLGTHEATER(platform::gui::Window* owner, int controlId = 0, SEATING* server = nullptr);
  ~DLGTHEATER() override;

  void POSTINIT();
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void SAVE();
  bool QUERYCLOSE() override;
  void CLOSE() override;
  void closeBoxPressed() override;

  SEATINGDATA* seatingData() const { return data_.data(); }
  bool lsaved() const { return LSAVED; }

  // The table holds changes made since the opening or the last save.
  bool LCHANGE = false;

 protected:
  // A save since the opening has taken a new "seathold.dbf".
  bool LSAVED = false;
  void onDestroy() override;

 private:
  void addBlock();
  void deleteBlock();
  void editBlock();
  void cancel();
  void returnToShell();
  void putBack(const char* snapshot, const char* failureText);
  QPointer<SEATINGDATA> data_;
  bool closed_ = false;
};
