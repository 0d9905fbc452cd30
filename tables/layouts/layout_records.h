#pragma once
// What the designers and the layout dialogs do with the composition table: find a composition by
// format id and name, list the names of one format, load a record into a designer's ALAYOUT
// slots and save it back, rename and delete. Each operation opens its own LAYOUTS server and
// closes it before it returns.
//
// Lookups compare FOID and LODE with their leading and trailing blanks removed on both sides,
// exactly (case counts, no prefix match); the first match in record order wins. A name longer
// than the 40 characters LODE holds is cut to them before it is looked up or stored, so that a
// long name finds the record it was saved under.

#include <string>
#include <string_view>
#include <vector>

#include "tables/layouts/layouts.h"
#include "tables/one_based_array.h"

// ALAYOUT: a designer's ElementSpec slots, 1-based (42 in the ticket designer, 41 in the auction one).
using LayoutSlots = OneBasedArray<std::string>;

enum class LayoutDesigner { Ticket, Auction };

inline constexpr int kTicketLayoutSlots = 42;
inline constexpr int kAuctionLayoutSlots = 41;

// What the load and save operations need of a designer's element controls. Slots are ALAYOUT's.
class LayoutElements {
public:
  virtual ~LayoutElements() = default;

  // Loading: ALAYOUT[slot] has just been filled from the record; build the element's control
  // from it. Returns TRUE when the control built takes a text (the auction designer gives a text
  // block its memo only then; the ticket designer always does).
  virtual bool buildElement(int slot) = 0;
  // Loading: the memo text of the element (text blocks and description fields).
  virtual void setElementText(int slot, const std::string& text) = 0;

  // Saving: whether the slot's element control exists.
  virtual bool elementPresent(int slot) const = 0;
  // Saving: the element's spec in the stored form, its geometry taken from the control. ALAYOUT
  // itself keeps the designer's working form.
  virtual std::string storedSpec(int slot) const = 0;
  // Saving: the control's text (text blocks and description fields).
  virtual std::string elementText(int slot) const = 0;
};

// The name as it is compared and stored: blanks removed, at most 40 characters.
std::string layoutName(std::string_view name);

// On an open server: GOTOP, then make current the first record of that format id and name.
// FALSE (server at end of file) when there is none.
bool LOCATELAYOUT(LAYOUTS& server, std::string_view formatId, std::string_view name);

// TRUE when a composition of that format id and name exists (the save and rename dialogs' checks).
bool layoutExists(std::string_view formatId, std::string_view name);

// The save dialog's check, which tells a name that is free from a table that cannot be opened
// (InUse: another program holds it; Unavailable: damaged, missing): then nothing is reported, and
// `why` says what happened.
enum class LayoutLookup { Found, Free, InUse, Unavailable };
LayoutLookup findLayout(std::string_view formatId, std::string_view name, std::string* why = nullptr);

// The names of the compositions whose stored FOID equals the format id exactly, in record order,
// each as stored (padded to 40). Empty when the format has none.
std::vector<std::string> layoutNames(std::string_view formatId);

// Fills ALAYOUT and the designer's controls from the record of that format id and name: each
// non-blank element field goes to its slot and gets its control built (in the designer's load
// order), text blocks and description fields also get their memo; blank fields leave their slot
// alone and their memo unread. `stubSide` receives the stub side. Returns FALSE, reading nothing,
// when the id or the name is empty or no record is found.
bool loadLayout(LayoutDesigner designer, std::string_view formatId, std::string_view name, LayoutSlots& alayout,
                LayoutElements& elements, std::string& stubSide);

// The first character of a text that the tables' code page (Windows-1252) cannot hold, as UTF-8
// (the offending bytes for text that is not UTF-8); empty when the whole text can be stored.
std::string unstorableCharacter(std::string_view text);

// What a save would write that the table cannot take: the first unstorable character of the
// name, of a present element's stored spec or text, or of an absent element's slot, with what
// holds it ("name", "text block 3", ...). Empty when everything can be stored.
struct UnstorableText {
  std::string character;  // as UTF-8; empty when none
  std::string where;
};
UnstorableText unstorableLayoutText(LayoutDesigner designer, std::string_view name, const LayoutSlots& alayout,
                                    const LayoutElements& elements);

// Writes the present elements (stored specs from the controls, and their texts) and the slots of
// absent ones to the record of that format id and name, appending one when there is none; XTRA
// gets the stub side. Fields the designer does not use are left as they were; ALAYOUT is not
// changed. Returns FALSE, writing nothing, for an empty name or text the table cannot hold, and
// FALSE when no record could be written. With `why`, the engine's words for a table that failed
// are put there instead of being shown (a generic sentence when it gave none), and `inUse` tells
// whether another program held the table.
bool saveLayout(LayoutDesigner designer, std::string_view formatId, std::string_view name, const LayoutSlots& alayout,
                const LayoutElements& elements, std::string_view stubSide, std::string* why = nullptr,
                bool* inUse = nullptr);

// The stub side a designer takes from a stored XTRA.
std::string ticketStubSide(std::string_view xtra);   // "B", "R", anything else "L"
std::string auctionStubSide(std::string_view xtra);  // "R" (blanks ignored), anything else "L"

// The layout list of a format after a rename or a delete.
struct LayoutListUpdate {
  bool changed = false;             // the record was renamed / deleted
  std::vector<std::string> names;   // the format's names afterwards, as stored
};

// Gives the first composition of the format with that name the new name (blanks removed). A new
// name that is empty or holds a character the table cannot store renames nothing.
LayoutListUpdate renameLayout(std::string_view formatId, std::string_view name, std::string_view newName);

// Deletes the first composition of the format with that name and packs the table at once.
LayoutListUpdate deleteLayout(std::string_view formatId, std::string_view name);
