/*
 * Finds the picture files that cannot be drawn and tells the user about them. unreadablePictures
 * builds the list, and both entry points turn it into the same text through describe.
 * WARNUNREADABLEPICTURES only warns, while PRINTWITHOUTUNREADABLEPICTURES asks whether printing
 * goes on without them.
 */
#include "designer/window/unreadable_pictures.h"

#include <algorithm>

#include "platform/gdi/picture_cache.h"
#include "platform/gui/message_box.h"
#include "platform/imaging/vistrel.h"
#include "platform/runtime/files.h"

using namespace platform::gui;

namespace {

// "This picture file cannot be read ..." and one line for each file.
std::string describe(const std::vector<UnreadablePicture>& pictures) {
  std::string text = pictures.size() == 1 ? "This picture file cannot be read, so its picture is left out:"
                                          : "These picture files cannot be read, so their pictures are left out:";
  for (const UnreadablePicture& p : pictures)
    text += "\n\"" + p.file + (p.missing ? "\" cannot be found." : "\" is damaged or is not a picture.");
  return text;
}

}  // namespace

std::vector<UnreadablePicture> unreadablePictures(const std::vector<std::string>& files) {
  std::vector<UnreadablePicture> out;
  // Checked once per call; while false, existing files are never decoded, so only missing ones are
  // listed.
  const bool decoding = platform::imaging::vistrelLoaded();
  for (const std::string& file : files) {
    if (file.empty()) continue;
    // Searching the results so far keeps each name once, in the order of first appearance.
    if (std::any_of(out.begin(), out.end(), [&](const UnreadablePicture& p) { return p.file == file; })) continue;
    // A missing file is flagged missing; an existing one is listed as damaged only when the cache
    // yields 0 for it.
    if (!platform::fileExists(file))
      out.push_back(UnreadablePicture{file, true});
    else if (decoding && platform::gdi::cachedPicture(file) == 0)
      out.push_back(UnreadablePicture{file, false});
  }
  return out;
}

void WARNUNREADABLEPICTURES(Window* owner, const std::vector<std::string>& files) {
  const std::vector<UnreadablePicture> unreadable = unreadablePictures(files);
  if (!unreadable.empty()) WARNINGBOX(owner, "Warning", describe(unreadable)).SHOW();
}

bool PRINTWITHOUTUNREADABLEPICTURES(Window* owner, const std::vector<std::string>& files) {
  const std::vector<UnreadablePicture> unreadable = unreadablePictures(files);
  // With nothing unreadable, no box is shown and printing proceeds.
  if (unreadable.empty()) return true;
  const std::string question = unreadable.size() == 1 ? "Continue print without it?" : "Continue print without them?";
  // Any reply other than OK gives false.
  return messageBox(owner, "Warning", describe(unreadable) + "\n\n" + question, BOXOKCANCEL + BOXICONEXCLAMATION) ==
         BOXREPLYOK;
}
