/*
 * Every operation opens its own FORMATS server, positions it with LOCATEFORMAT or a FOID filter,
 * then reads or writes fields and closes it. A server that fails to open makes the operation
 * return false, nullopt or an empty list.
 */
#include "tables/formats_seating/format_records.h"

#include <cmath>

#include "platform/data/filespec.h"
#include "platform/runtime/strings.h"

using platform::asString;
using platform::Trim;
using platform::Value;

namespace {

bool foidBeginsWith(platform::DBSERVER& s, std::string_view prefix) {
  return asString(s.FIELDGET("FOID")).starts_with(prefix);
}

}  // namespace

bool LOCATEFORMAT(FORMATS& server, std::string_view formatId) {
  // The searched id is trimmed once here; the predicate trims each stored FOID, so a stored "C01 "
  // matches "C01". Eof after LOCATE means no record matched.
  const std::string id = Trim(formatId);
  server.GOTOP();
  server.LOCATE([&](platform::DBSERVER& s) { return Trim(asString(s.FIELDGET("FOID"))) == id; });
  return !server.Eof();
}

bool loadFormat(std::string_view formatId, FormatSlots& aprints) {
  FORMATS server;
  if (!server.isOpen()) return false;
  // A matching record with an APRINTS shorter than 32 slots counts as not found, so no slot is
  // written out of range.
  const bool found = LOCATEFORMAT(server, formatId) && aprints.size() >= kFormatSlots;
  if (found) {
    // Pair n fills slots 2n-1 and 2n: n=1 gives slots 1 and 2, and n=10 gives slots 19 and 20.
    for (int n = 1; n <= 10; ++n) {
      aprints[2 * n - 1] = server.FIELDGET("X" + std::to_string(n) + "UP");
      aprints[2 * n] = server.FIELDGET("Y" + std::to_string(n) + "UP");
    }
    aprints[21] = server.FIELDGET("FORI");
    aprints[22] = server.FIELDGET("FHIG");
    aprints[23] = server.FIELDGET("FWID");
    aprints[24] = server.FIELDGET("SUBH");
    aprints[25] = server.FIELDGET("SUBW");
    aprints[26] = server.FIELDGET("NSUB");
    aprints[27] = server.FIELDGET("SCAL");
    aprints[28] = server.FIELDGET("XDEV");
    aprints[29] = server.FIELDGET("YDEV");
    aprints[30] = server.FIELDGET("SDEV");
    aprints[31] = server.FIELDGET("FODE");
    aprints[32] = server.FIELDGET("FSCL");
  }
  server.CLOSE();
  return found;
}

std::optional<CanvasSize> formatCanvasSize(std::string_view formatId) {
  FORMATS server;
  if (!server.isOpen()) return std::nullopt;
  std::optional<CanvasSize> size;
  if (LOCATEFORMAT(server, formatId))
    size = CanvasSize{static_cast<long>(std::trunc(server.SHIG())), static_cast<long>(std::trunc(server.SWID()))};
  server.CLOSE();
  return size;
}

std::vector<FormatChoice> formatFamily(std::string_view family) {
  std::vector<FormatChoice> list;
  FORMATS server;
  if (!server.isOpen()) return list;
  // A family starting with C collapses to "C"; any other family keeps its first three characters,
  // so "ABCD" filters on ids beginning "ABC".
  const std::string prefix = family.starts_with("C") ? std::string("C") : std::string(family.substr(0, 3));
  const bool custom = prefix == "C";
  server.SETFILTER([prefix, custom](platform::DBSERVER& s) {
    const std::string id = asString(s.FIELDGET("FOID"));
    return custom ? id.starts_with("C") : id.substr(0, 3) == prefix;
  });
  for (server.GOTOP(); !server.Eof(); server.SKIP(1)) list.push_back({server.FODE(), server.FOID()});
  server.CLOSE();
  return list;
}

bool customFormatsExist() {
  // Returns false before any server is opened when the file is missing.
  if (!platform::FILESPEC("tformats.dbf").FIND()) return false;
  FORMATS server;
  if (!server.isOpen()) return false;
  server.SETFILTER([](platform::DBSERVER& s) { return foidBeginsWith(s, "C"); });
  server.GOTOP();
  const bool found = !server.Eof();
  server.CLOSE();
  return found;
}

bool _UPDATEADJ(const FormatSlots& aprints, std::string_view formatId) {
  // Slot 30 is the highest slot read, so a shorter array is refused before a server opens.
  if (aprints.size() < 30) return false;
  FORMATS server;
  if (!server.isOpen()) return false;
  const bool found = LOCATEFORMAT(server, formatId);
  if (found) {
    server.FIELDPUT("SDEV", aprints[30]);
    server.FIELDPUT("XDEV", aprints[28]);
    server.FIELDPUT("YDEV", aprints[29]);
  }
  server.CLOSE();
  return found;
}
