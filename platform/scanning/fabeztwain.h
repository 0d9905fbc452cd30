#pragma once
// The scanner control: acquires a picture from the chosen scanner source, holds it, shows it
// (fitted to the control when asked) and saves it as a BMP file. Plus the source functions:
// whether scanning can be used, and the source selection box.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/packed_dib.h"
#include "platform/scanning/sane_scanner.h"

namespace platform::scanning {

class FABEZTWAIN : public QWidget {
 public:
  explicit FABEZTWAIN(QWidget* parent = nullptr);

  // Scans one page from the chosen source and keeps it in place of any earlier one; TRUE when a
  // picture was acquired. A failed scan leaves the control without a picture.
  bool IMAGEACQUIRE();
  // The acquired picture (n = 1), or null when there is none.
  const dib::PackedDib* IMAGEGET(int n) const;
  // Discards the acquired picture.
  void IMAGEDELETE();
  // Writes the acquired picture to the file as a BMP file; FALSE when there is none or the
  // file cannot be written.
  bool IMAGESAVE(const std::string& fileName) const;

  // Shown fitted to the control (aspect kept, from the top-left corner) or at its own size.
  bool FITTOWINDOW() const { return fit_; }
  void FITTOWINDOW(bool on);

  const std::string& lastError() const { return error_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<dib::PackedDib> picture_;
  bool fit_ = false;
  std::string error_;
};

// The source chooser shown by TWAIN_SelectImageSource: given the sources, returns the index of
// the one chosen or nullopt when cancelled. Tests replace it; an empty function restores the
// selection box. In test mode (ADMITRON_TEST_MODE=1) the box is never shown: without a chooser
// it throws std::logic_error.
using SourceChooser = std::function<std::optional<std::size_t>(const std::vector<Source>&)>;
void setSourceChooser(SourceChooser chooser);

}  // namespace platform::scanning

// TRUE when scanning can be used (SANE initialised).
int TWAIN_IsAvailable();
// Looks for the scanner sources (the window keeps painting meanwhile; a note that the user may
// close shows when it takes long) and shows the source selection box over the window; nonzero
// when a source was chosen, which later acquisitions use. When no source is found a message box
// says so and no selection box shows; when the user closes the note, nothing more shows.
int TWAIN_SelectImageSource(QWidget* window);
