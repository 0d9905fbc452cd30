// The format preview shown beside the Selection menu: a picture of the highlighted sheet.
#pragma once

#include <QImage>
#include <string>

#include "platform/gui/dialog_window.h"

class TSIZE : public platform::gui::DIALOGWINDOW {
 public:
  TSIZE(platform::gui::Window* owner, const std::string& bitmapName);
  void POSTINIT(const std::string& bitmapName);
  void EXPOSE(platform::gui::ExposeEvent& event) override;
  const std::string& bitmapName() const { return name_; }

 private:
  QImage bitmap_;  // the bitmap drawing object; null when the resource is unknown
  std::string name_;
};
