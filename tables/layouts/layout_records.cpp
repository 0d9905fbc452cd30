/*
 * Reads and writes print layouts in the LAYOUTS table, each record keyed by a format id (FOID) and
 * a layout name (LODE) of at most 40 characters. Each designer maps table fields to numbered
 * layout slots, walked in its own load or save order. The text of text blocks (slots 1 to 20) and
 * descriptions (32 to 41) goes to memo fields TTn and DTn. Each lookup, load, save, rename and
 * delete opens its own LAYOUTS server and closes it before returning. Text is checked for
 * Windows-1252 storability before a save or rename.
 */
#include "tables/layouts/layout_records.h"

#include <cerrno>
#include <span>

#include "platform/runtime/codepage.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

using platform::asString;
using platform::Trim;

namespace {

// Ties a table field to a slot number of the designer's layout.
struct SlotField {
  const char* field;
  int slot;
};

// Load order of the ticket designer: pictures, number fields, seat fields, descriptions, text blocks.
constexpr SlotField kTicketLoad[] = {
    {"IM1", 21}, {"IM2", 22}, {"IM3", 23}, {"TN1", 24}, {"TN2", 25}, {"TN3", 42},
    {"TS1", 26}, {"TS2", 27}, {"TS3", 28}, {"TS4", 29}, {"TS5", 30}, {"TS6", 31},
    {"DE1", 32}, {"DE2", 33}, {"DE3", 34}, {"DE4", 35}, {"DE5", 36},
    {"DE6", 37}, {"DE7", 38}, {"DE8", 39}, {"DE9", 40}, {"DE10", 41},
    {"TO1", 1},   {"TO2", 2},   {"TO3", 3},   {"TO4", 4},   {"TO5", 5},
    {"TO6", 6},   {"TO7", 7},   {"TO8", 8},   {"TO9", 9},   {"TO10", 10},
    {"TO11", 11}, {"TO12", 12}, {"TO13", 13}, {"TO14", 14}, {"TO15", 15},
    {"TO16", 16}, {"TO17", 17}, {"TO18", 18}, {"TO19", 19}, {"TO20", 20},
};

// Load order of the auction designer: pictures, descriptions, text blocks 1-10, number fields 1-2.
constexpr SlotField kAuctionLoad[] = {
    {"IM1", 21}, {"IM2", 22}, {"IM3", 23},
    {"DE1", 32}, {"DE2", 33}, {"DE3", 34}, {"DE4", 35}, {"DE5", 36},
    {"DE6", 37}, {"DE7", 38}, {"DE8", 39}, {"DE9", 40}, {"DE10", 41},
    {"TO1", 1},  {"TO2", 2},  {"TO3", 3},  {"TO4", 4},  {"TO5", 5},
    {"TO6", 6},  {"TO7", 7},  {"TO8", 8},  {"TO9", 9},  {"TO10", 10},
    {"TN1", 24}, {"TN2", 25},
};

// Save order of the ticket designer.
constexpr SlotField kTicketSave[] = {
    {"TO1", 1},   {"TO2", 2},   {"TO3", 3},   {"TO4", 4},   {"TO5", 5},
    {"TO6", 6},   {"TO7", 7},   {"TO8", 8},   {"TO9", 9},   {"TO10", 10},
    {"TO11", 11}, {"TO12", 12}, {"TO13", 13}, {"TO14", 14}, {"TO15", 15},
    {"TO16", 16}, {"TO17", 17}, {"TO18", 18}, {"TO19", 19}, {"TO20", 20},
    {"IM1", 21}, {"IM2", 22}, {"IM3", 23}, {"TN1", 24}, {"TN2", 25}, {"TN3", 42},
    {"TS1", 26}, {"TS2", 27}, {"TS3", 28}, {"TS4", 29}, {"TS5", 30}, {"TS6", 31},
    {"DE1", 32}, {"DE2", 33}, {"DE3", 34}, {"DE4", 35}, {"DE5", 36},
    {"DE6", 37}, {"DE7", 38}, {"DE8", 39}, {"DE9", 40}, {"DE10", 41},
};

// Save order of the auction designer; TO11-TO20, TN3 and TS1-TS6 are not its fields.
constexpr SlotField kAuctionSave[] = {
    {"TO1", 1},  {"TO2", 2},  {"TO3", 3},  {"TO4", 4},  {"TO5", 5},
    {"TO6", 6},  {"TO7", 7},  {"TO8", 8},  {"TO9", 9},  {"TO10", 10},
    {"IM1", 21}, {"IM2", 22}, {"IM3", 23}, {"TN1", 24}, {"TN2", 25},
    {"DE1", 32}, {"DE2", 33}, {"DE3", 34}, {"DE4", 35}, {"DE5", 36},
    {"DE6", 37}, {"DE7", 38}, {"DE8", 39}, {"DE9", 40}, {"DE10", 41},
};

// Any designer other than Ticket gets the auction order.
std::span<const SlotField> loadOrder(LayoutDesigner d) {
  if (d == LayoutDesigner::Ticket) return kTicketLoad;
  return kAuctionLoad;
}

std::span<const SlotField> saveOrder(LayoutDesigner d) {
  if (d == LayoutDesigner::Ticket) return kTicketSave;
  return kAuctionSave;
}

bool isTextBlock(int slot) { return slot >= 1 && slot <= 20; }
bool isDescription(int slot) { return slot >= 32 && slot <= 41; }

// The memo that holds the text of the element in a slot; empty for elements without text.
std::string memoField(int slot) {
  // Example: slot 7 gives "TT7", slot 32 gives "DT1" and slot 41 gives "DT10"; pictures, number
  // fields and seat fields get no memo.
  if (isTextBlock(slot)) return "TT" + std::to_string(slot);
  if (isDescription(slot)) return "DT" + std::to_string(slot - 31);
  return {};
}

bool isBlank(std::string_view s) {
  // True for an empty view too, since nothing then is found.
  return s.find_first_not_of(' ') == std::string_view::npos;
}

void filterFormat(LAYOUTS& server, std::string_view formatId) {
  // Keeps records whose FOID equals the id exactly, untrimmed, unlike the trimmed match of
  // LOCATELAYOUT.
  server.SETFILTER([id = std::string(formatId)](platform::DBSERVER& s) { return asString(s.FIELDGET("FOID")) == id; });
}

std::vector<std::string> namesFromTop(LAYOUTS& server) {
  std::vector<std::string> names;
  // Names follow the server's current order and filter.
  for (server.GOTOP(); !server.Eof(); server.SKIP(1)) names.push_back(server.LODE());
  return names;
}

}  // namespace

std::string layoutName(std::string_view name) {
  std::string trimmed = Trim(name);
  // A name over 40 characters is cut to its first 40 and loses trailing spaces; shorter names are
  // only trimmed.
  if (platform::Len(trimmed) > 40) trimmed = platform::RTrim(platform::PadR(trimmed, 40));
  return trimmed;
}

bool LOCATELAYOUT(LAYOUTS& server, std::string_view formatId, std::string_view name) {
  const std::string id = Trim(formatId);
  const std::string wanted = layoutName(name);
  // The search starts at the top, so the first record matching both trimmed values wins.
  server.GOTOP();
  server.LOCATE([&](platform::DBSERVER& s) {
    return Trim(asString(s.FIELDGET("FOID"))) == id && Trim(asString(s.FIELDGET("LODE"))) == wanted;
  });
  // Eof after LOCATE means no match.
  return !server.Eof();
}

LayoutLookup findLayout(std::string_view formatId, std::string_view name, std::string* why) {
  std::string error;
  bool inUse = false;
  // Only the first error report is kept; an open that fails with EWOULDBLOCK marks the table as in
  // use rather than unavailable.
  const platform::ErrorHook previous = platform::setErrorHook([&error, &inUse](const platform::ErrorInfo& e) {
    if (!error.empty()) return;
    error = e.text;
    inUse = e.operation == "open" && e.osCode == EWOULDBLOCK;
  });
  LAYOUTS server;
  // The hook covers only the opening; the previous hook is back before the search.
  platform::setErrorHook(previous);
  if (!server.isOpen()) {
    if (why) *why = error.empty() ? "The table TLAYOUTS.DBF cannot be opened." : error;
    return inUse ? LayoutLookup::InUse : LayoutLookup::Unavailable;
  }
  const bool found = LOCATELAYOUT(server, formatId, name);
  server.CLOSE();
  // Free means the table opened and holds no such layout.
  return found ? LayoutLookup::Found : LayoutLookup::Free;
}

bool layoutExists(std::string_view formatId, std::string_view name) {
  LAYOUTS server;
  // A table that cannot be opened counts as no layout.
  if (!server.isOpen()) return false;
  const bool found = LOCATELAYOUT(server, formatId, name);
  server.CLOSE();
  return found;
}

std::vector<std::string> layoutNames(std::string_view formatId) {
  LAYOUTS server;
  if (!server.isOpen()) return {};
  filterFormat(server, formatId);
  auto names = namesFromTop(server);
  server.CLOSE();
  return names;
}

std::string ticketStubSide(std::string_view xtra) {
  // Only exactly "B" or "R", compared untrimmed, are kept; anything else, blank included, gives
  // "L".
  if (xtra == "B") return "B";
  if (xtra == "R") return "R";
  return "L";
}

std::string auctionStubSide(std::string_view xtra) {
  // Auction stubs are only right or left, and the value is trimmed first.
  return Trim(xtra) == "R" ? "R" : "L";
}

bool loadLayout(LayoutDesigner designer, std::string_view formatId, std::string_view name, LayoutSlots& alayout,
                LayoutElements& elements, std::string& stubSide) {
  // A blank format id or name loads nothing.
  if (isBlank(formatId) || isBlank(name)) return false;
  LAYOUTS server;
  if (!server.isOpen()) return false;
  if (!LOCATELAYOUT(server, formatId, name)) {
    server.CLOSE();
    return false;
  }
  for (const SlotField& f : loadOrder(designer)) {
    // Slots the caller's layout does not hold are skipped. A blank stored spec also leaves its
    // slot and element as they were.
    if (!alayout.has(f.slot)) continue;
    std::string spec = asString(server.FIELDGET(f.field));
    if (isBlank(spec)) continue;
    alayout[f.slot] = std::move(spec);
    // buildElement's result tells whether the element takes text.
    const bool takesText = elements.buildElement(f.slot);
    const std::string memo = memoField(f.slot);
    if (memo.empty()) continue;
    // The ticket designer loads memo text for every element with a memo. The auction designer
    // loads it for descriptions always and for text blocks only when buildElement said the element
    // takes text.
    if (designer == LayoutDesigner::Ticket || isDescription(f.slot) || takesText)
      elements.setElementText(f.slot, asString(server.FIELDGET(memo)));
  }
  const std::string xtra = server.XTRA();
  stubSide = designer == LayoutDesigner::Ticket ? ticketStubSide(xtra) : auctionStubSide(xtra);
  server.CLOSE();
  return true;
}

std::string unstorableCharacter(std::string_view text) {
  std::string converted, bad;
  // Empty when the whole text converts; otherwise the characters that did not, or "?" when the
  // converter named none.
  if (platform::utf8ToCp1252(text, converted, &bad)) return {};
  return bad.empty() ? std::string("?") : bad;
}

namespace {

std::string elementName(int slot) {
  if (isTextBlock(slot)) return "text block " + std::to_string(slot);
  // Slots 21 to 23 are pictures 1 to 3 and 26 to 31 are seat fields 1 to 6. Slots 24 and 25 are
  // number fields 1 and 2, slot 42 is number field 3, and any other slot falls to a number-field
  // name.
  if (slot >= 21 && slot <= 23) return "picture " + std::to_string(slot - 20);
  if (isDescription(slot)) return "description " + std::to_string(slot - 31);
  if (slot >= 26 && slot <= 31) return "seat field " + std::to_string(slot - 25);
  return "number field " + std::to_string(slot == 42 ? 3 : slot - 23);
}

}  // namespace

UnstorableText unstorableLayoutText(LayoutDesigner designer, std::string_view name, const LayoutSlots& alayout,
                                    const LayoutElements& elements) {
  // The name is checked first, then each slot in save order. The first unstorable character found
  // is returned with the name of its element.
  if (std::string c = unstorableCharacter(name); !c.empty()) return {c, "name"};
  for (const SlotField& f : saveOrder(designer)) {
    if (!alayout.has(f.slot)) continue;
    const bool present = elements.elementPresent(f.slot);
    // A present element is checked as it would be stored; an absent one by the spec already in its
    // slot.
    const std::string spec = present ? elements.storedSpec(f.slot) : alayout[f.slot];
    if (std::string c = unstorableCharacter(spec); !c.empty()) return {c, elementName(f.slot)};
    // Only a present element's memo text is checked, since only that is written.
    if (present && !memoField(f.slot).empty())
      if (std::string c = unstorableCharacter(elements.elementText(f.slot)); !c.empty())
        return {c, elementName(f.slot)};
  }
  // An empty result means everything can be stored.
  return {};
}

namespace {

// Writes the record (see saveLayout); the engine tells what fails.
bool writeLayout(LayoutDesigner designer, std::string_view formatId, std::string_view name, const LayoutSlots& alayout,
                 const LayoutElements& elements, std::string_view stubSide) {
  LAYOUTS server;
  if (!server.isOpen()) return false;
  // A layout that is not found gets a new record with the trimmed id and the cut name.
  if (!LOCATELAYOUT(server, formatId, name)) {
    server.APPEND();
    server.FOID(Trim(formatId));
    server.LODE(layoutName(name));
  }
  // Eof here means the append gave no record.
  if (server.Eof()) {
    server.CLOSE();
    return false;
  }
  // Present elements write their spec and memo text; absent ones write back the slot's spec and
  // leave the memo untouched.
  for (const SlotField& f : saveOrder(designer)) {
    if (!alayout.has(f.slot)) continue;
    if (elements.elementPresent(f.slot)) {
      server.FIELDPUT(f.field, platform::Value(elements.storedSpec(f.slot)));
      const std::string memo = memoField(f.slot);
      if (!memo.empty()) server.FIELDPUT(memo, platform::Value(elements.elementText(f.slot)));
    } else {
      server.FIELDPUT(f.field, platform::Value(alayout[f.slot]));
    }
  }
  server.XTRA(std::string(stubSide));
  const bool written = server.COMMIT();
  // A failed close also counts as a failed write.
  return server.CLOSE() && written;
}

}  // namespace

bool saveLayout(LayoutDesigner designer, std::string_view formatId, std::string_view name, const LayoutSlots& alayout,
                const LayoutElements& elements, std::string_view stubSide, std::string* why, bool* inUse) {
  // A name that trims to empty, or any text that cannot be stored, is refused before the table is
  // opened.
  if (layoutName(name).empty()) return false;
  if (!unstorableLayoutText(designer, name, alayout, elements).character.empty()) return false;
  // Without a place for the reason, no hook is set.
  if (!why) return writeLayout(designer, formatId, name, alayout, elements, stubSide);
  // The first of the engine's reports is the cause; what follows from it adds nothing.
  std::string error;
  bool held = false;
  const platform::ErrorHook previous = platform::setErrorHook([&error, &held](const platform::ErrorInfo& e) {
    if (!error.empty()) return;
    error = e.text;
    held = e.operation == "open" && e.osCode == EWOULDBLOCK;
  });
  const bool written = writeLayout(designer, formatId, name, alayout, elements, stubSide);
  platform::setErrorHook(previous);
  if (!written) *why = error.empty() ? "The layout could not be written to TLAYOUTS.DBF." : error;
  // Set only for a failed write whose first error was an open that failed with EWOULDBLOCK.
  if (inUse) *inUse = !written && held;
  return written;
}

LayoutListUpdate renameLayout(std::string_view formatId, std::string_view name, std::string_view newName) {
  LayoutListUpdate update;
  LAYOUTS server;
  if (!server.isOpen()) return update;
  filterFormat(server, formatId);
  // An empty or unstorable new name leaves the record as it is, but the list is still returned.
  const bool storable = !layoutName(newName).empty() && unstorableCharacter(newName).empty();
  if (storable && LOCATELAYOUT(server, formatId, name)) {
    server.LODE(layoutName(newName));
    update.changed = true;
  }
  // The list is read after any rename, within the format filter.
  update.names = namesFromTop(server);
  server.CLOSE();
  return update;
}

LayoutListUpdate deleteLayout(std::string_view formatId, std::string_view name) {
  LayoutListUpdate update;
  LAYOUTS server;
  if (!server.isOpen()) return update;
  filterFormat(server, formatId);
  // The located record is checked against the id and the cut name again before it is deleted.
  if (LOCATELAYOUT(server, formatId, name) && Trim(server.FOID()) == Trim(formatId) &&
      Trim(server.LODE()) == layoutName(name)) {
    server.DELETE();
    // changed follows whether PACK succeeded.
    update.changed = server.PACK();
  }
  update.names = namesFromTop(server);
  server.CLOSE();
  return update;
}
