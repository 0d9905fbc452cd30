// The settings table "sysset.dbf" and the five printer options it keeps. No windows here: the
// printer settings dialog (shell/settings.h) and the start-up call these.
#pragma once

// The printer options, run-wide. Loaded once at start-up (PREPARESETTINGS), changed by the
// printer settings dialog; the print commands also overwrite LRITEDGE in memory.
extern bool LPMFEDGE;  // manual feed edge justified (else centred)
extern bool LRITEDGE;  // in landscape the right edge exits first (else the left)
extern bool LPJSPOOL;  // a print run may be spooled as one job of many pages
extern bool LPFROT;    // rotated fields print with the opposite rotation
extern bool LPSETSIZ;  // a print command sets the printer's paper size from the format

// Start-up step: puts the shipped settings table in place when the user has none, adds the
// fields an older table lacks, and reads the five options (the defaults when the table cannot
// be opened). Works on files of the default folder. The upgrade builds the new table beside the
// old one and renames it into place, so a start killed at any point leaves the user's values
// in "sysset.dbf"; a kept copy "oldsys.dbf" that such a start left behind is put back when the
// table is unusable and removed otherwise. In a folder the program cannot write to, the table
// is read as it is. FALSE when the table lacks fields and could not be given them (a full
// disk): it is left as it was, and the caller tells the user.
bool PREPARESETTINGS();

enum class SettingsSaved {
  Saved,     // the options are in the table
  Repaired,  // the table was damaged: it was kept as kDamagedSettings and a new one holds the options
  Failed,    // the table could not be opened or written (reported); the options live in memory only
};

// The name a damaged settings table is kept under when "&Update" writes a new one.
extern const char* const kDamagedSettings;

// Writes the options into the settings table's first record (adding a record to a table without
// one): those this program has changed since it last read or wrote the table, the print
// commands' LRITEDGE among them; the others keep what the table holds now, which another copy of
// the program may have saved meanwhile, and the options in memory take those values too. All
// five when the table was never read or gets a new record. A damaged table is kept under
// kDamagedSettings and replaced by a new table that holds the options.
SettingsSaved SAVEPRINTEROPTIONS();
