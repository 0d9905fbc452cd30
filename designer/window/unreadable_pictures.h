#pragma once
// Picture files of a composition that cannot be drawn: a file that is missing, or one that the
// picture library cannot decode (damaged, cut short, not a picture). The designers tell the user
// when such a composition opens and again before it prints, naming the files.

#include <string>
#include <vector>

#include "designer/window/element_spec.h"

namespace platform::gui {
class Window;
}

struct UnreadablePicture {
  std::string file;
  bool missing = false;  // no such file; otherwise it cannot be decoded
  bool operator==(const UnreadablePicture&) const = default;
};

// The named files that cannot be drawn, each once, in the order given; empty names are passed
// over. While the picture library is not loaded no picture can be decoded, and only missing
// files are named.
std::vector<UnreadablePicture> unreadablePictures(const std::vector<std::string>& files);

// The picture files of a designer's picture elements (slots 21 to 23 with a control).
template <class Designer>
std::vector<std::string> designerPictureFiles(const Designer& w) {
  std::vector<std::string> files;
  for (int k = 1; k <= 3; ++k)
    if (w.OOLEO[k]) files.push_back(ElementSpec(w.ALAYOUT[20 + k]).fileName());
  return files;
}

// When a composition opens: a warning that names the files that cannot be drawn, if any.
void WARNUNREADABLEPICTURES(platform::gui::Window* owner, const std::vector<std::string>& files);

// Before a run that prints pictures: TRUE when every file can be drawn, or when the user, told
// which cannot, chooses to print without them.
bool PRINTWITHOUTUNREADABLEPICTURES(platform::gui::Window* owner, const std::vector<std::string>& files);
