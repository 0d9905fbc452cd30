/*
 * Loads the picture library and registers the exit procedure once, when its file is loaded.
 */
#include "shell/vistrel.h"

#include <QtGlobal>

#include <cstdlib>

#include "platform/imaging/vistrel.h"

bool INITVISTREL(const std::filesystem::path& folder) {
  const bool loaded = platform::imaging::loadVistrel(folder);
  if (platform::imaging::vistrel().fileLoaded()) {
    // The static flag makes repeated calls register EXITVISTREL only once per process.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(EXITVISTREL);
      qDebug("Vistrel.DLL is loaded");
    }
  }
  return loaded;
}

void EXITVISTREL() { qDebug("Freeing up Vistrel.DLL"); }
