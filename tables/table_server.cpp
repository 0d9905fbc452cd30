/*
 * Implements the base every table server shares: the caption and help label of a field spec, the
 * constructor that stores a server's defaults, the open sequence in INIT and the typed field
 * reads. INIT reads CDBFPATH, CNAME, LSHAREDMODE, LREADONLYMODE, XDRIVER and NORDER, so a derived
 * class sets them before calling it.
 */
#include "tables/table_server.h"

#include "platform/data/filespec.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

using platform::Value;

std::string fieldCaption(std::string_view fieldName) {
  std::string caption = platform::Lower(fieldName);
  // Only an ASCII letter is raised, so "LODE" gives "Lode" and a leading digit stays as it is.
  if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z') caption[0] = static_cast<char>(caption[0] - 'a' + 'A');
  return caption;
}

platform::HYPERLABEL fieldSpecLabel(std::string_view fieldName, std::string_view serverCaption) {
  return platform::HYPERLABEL{std::string(fieldName), fieldCaption(fieldName), std::string(),
                              std::string(serverCaption) + "_" + std::string(fieldName)};
}

TableServer::TableServer(std::string symbol, std::string caption, std::string cname, Value sharedDefault)
    : CNAME(std::move(cname)), LSHAREDMODE(std::move(sharedDefault)), symbol_(std::move(symbol)), caption_(std::move(caption)) {}

void TableServer::INIT(const Value& file, const Value& shared, const Value& readOnly, const Value& driver) {
  // A logical argument wins; without one, a logical class default is kept and a NIL one becomes
  // the negation of the exclusive-open setting.
  if (platform::isLogical(shared)) {
    LSHAREDMODE = shared;
  } else if (!platform::isLogical(LSHAREDMODE)) {
    LSHAREDMODE = !platform::SetExclusive();
  }
  if (platform::isLogical(readOnly)) LREADONLYMODE = platform::asLogical(readOnly);
  if (platform::isString(driver)) XDRIVER = driver;

  PREINIT();

  bool defaultFile = false;
  platform::FILESPEC toOpen;
  // A given file gets the current drive, the current folder and CNAME for whatever parts it lacks.
  if (platform::isString(file)) {
    const platform::FILESPEC defaultSpec(CDBFPATH + CNAME);
    platform::FILESPEC given(platform::asString(file));
    if (given.DRIVE().empty()) given.DRIVE(platform::CurDrive());
    if (given.PATH().empty()) given.PATH("\\" + platform::CurDir());
    if (given.FILENAME().empty()) given.FILENAME(CNAME);
    // Only a file that resolves to the class default keeps the index folders and NORDER in play;
    // any other file replaces CDBFPATH and CNAME.
    if (given.FULLPATH() == defaultSpec.FULLPATH()) {
      toOpen = given;
      defaultFile = true;
    } else {
      CDBFPATH = given.DRIVE() + given.PATH();
      CNAME = given.FILENAME() + given.EXTENSION();
      toOpen = platform::FILESPEC(CDBFPATH + CNAME);
    }
  } else {
    toOpen = platform::FILESPEC(CNAME);
    toOpen.PATH(CDBFPATH);
  }

  open(toOpen, platform::asLogical(LSHAREDMODE), LREADONLYMODE, platform::asString(XDRIVER));
  setHyperLabel(platform::HYPERLABEL{symbol_, caption_, std::string(), caption_});

  // A failed open binds no fields, attaches no index and stays where it is.
  if (!hasError() && isOpen()) {
    for (auto& row : FIELDDESC()) {
      const int pos = FieldPos(row.name);
      SETDATAFIELD(pos, platform::DATAFIELD{row.symbol, row.fieldSpec});
      // A position of 0 means the table lacks the field, so no alias is set for it.
      if (platform::Upper(row.name) != row.symbol && pos > 0) FIELDINFO(platform::DBS_ALIAS, pos, Value(row.symbol));
    }
    for (const auto& row : INDEXLIST()) {
      platform::FILESPEC index(row.file);
      index.PATH(CDBFPATH);
      if (defaultFile && !row.folder.empty()) index.PATH(row.folder);
      // Each index found overwrites the flag with what SETINDEX returned, so the last one found
      // decides whether NORDER is selected.
      if (index.FIND()) defaultFile = SETINDEX(index);
    }
    if (defaultFile && NORDER > 0) SETORDER(NORDER);
    GOTOP();
  }

  POSTINIT();
}

std::string TableServer::fieldText(std::string_view name) {
  return platform::asString(FIELDGET(name));
}

double TableServer::fieldNumber(std::string_view name) {
  return platform::asNumber(FIELDGET(name));
}

bool TableServer::fieldLogical(std::string_view name) {
  return platform::asLogical(FIELDGET(name));
}
