/*
 * Tests the layout record functions against a TLAYOUTS.DBF created empty in each test's folder.
 * Records are planted with add and checked afterwards with field, count or dbfreadRecords; each
 * helper opens its own LAYOUTS and closes it before returning. FakeElements stands in for a
 * designer's controls. loadLayout reports to it through buildElement and setElementText, while
 * saveLayout asks it which controls exist and what spec and text each one holds. Most cases pass
 * the same LayoutSlots to load and then to save, so a slot filled by loading is what a later save
 * sees for an absent control.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tables/layouts/layout_records.h"
#include "table_fixture.h"

namespace {

using platform::Value;

// Expands the layout field list into the structure that SetUp passes to DBCREATE; X is undefined
// right after so it does not clash with other uses of the name.
#define X ADMITRON_STRUCT_ROW
const platform::DbStruct kLayouts{ADMITRON_LAYOUTS_FIELDS(X)};
#undef X

// A designer's element controls as the load and save operations see them.
class FakeElements : public LayoutElements {
public:
  // Setting this false models a control that takes no text; the auction case relies on it to show
  // that loadLayout then skips setElementText for that text block.
  bool multiLine = true;                  // what buildElement answers
  std::vector<int> built;                 // slots, in build order
  std::map<int, std::string> texts;       // texts given on load / held for save
  // A slot missing here is written from its LayoutSlots entry; an emptied slot whose control is
  // gone blanks its TO field.
  std::set<int> present;                  // controls that exist when saving
  // Checked before the slot, so a test can make the saved spec differ from the working one.
  std::map<int, std::string> geometry;    // stored form the controls give on save

  // Set only before saving; while it is null, storedSpec falls back to an empty string.
  LayoutSlots* alayout = nullptr;

  bool buildElement(int slot) override {
    built.push_back(slot);
    return multiLine;
  }
  void setElementText(int slot, const std::string& text) override { texts[slot] = text; }
  bool elementPresent(int slot) const override { return present.count(slot) > 0; }
  std::string storedSpec(int slot) const override {
    if (auto it = geometry.find(slot); it != geometry.end()) return it->second;
    return alayout ? (*alayout)[slot] : std::string();
  }
  // Uses find so that reading a missing slot never adds an entry to texts.
  std::string elementText(int slot) const override {
    auto it = texts.find(slot);
    return it == texts.end() ? std::string() : it->second;
  }
};

// An ElementSpec-like value that fills the field and is easy to recognise.
std::string spec(const std::string& tag, int width = 72) {
  // For example, spec("one") is "one Arial 00010 00020 00100 00030" padded to 72 characters. Width
  // 74 is used for the TN, TS and DE fields, so the result compares directly with the value read
  // back.
  return platform::PadR(tag + " Arial 00010 00020 00100 00030", width);
}

class LayoutRecordsTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    // Every test starts from an empty table; the missing-table case deletes it again.
    ASSERT_TRUE(platform::DBCREATE("TLAYOUTS.DBF", kLayouts));
  }

  // Appends a composition with the given fields set; returns its record number.
  long add(const std::string& foid, const std::string& lode, const std::map<std::string, std::string>& fields = {}) {
    LAYOUTS server;
    EXPECT_TRUE(server.APPEND());
    server.FOID(foid);
    server.LODE(lode);
    // Memo fields such as TT1 are written by name in the same way as character fields.
    for (const auto& [name, value] : fields) server.FIELDPUT(name, Value{value});
    // Taken before CLOSE; appends on an empty table number 1, 2, 3, and later checks such as
    // field(2, ...) rely on that.
    const long recno = server.RECNO();
    server.CLOSE();
    return recno;
  }

  std::string field(long recno, const std::string& name) {
    LAYOUTS server;
    server.GOTO(recno);
    // Character fields come back at full width, hence the PadR and Trim in the comparisons.
    std::string value = platform::asString(server.FIELDGET(name));
    server.CLOSE();
    return value;
  }

  long count() {
    LAYOUTS server;
    const long n = server.RECCOUNT();
    server.CLOSE();
    return n;
  }
};

// Keys are trimmed but otherwise matched exactly: case differs for "default", prefixes such as
// "Def" and "T30" fail, and empty keys find nothing.
TEST_F(LayoutRecordsTest, FindsByTrimmedExactFormatIdAndName) {
  add("T301", "Default");
  struct Case {
    const char* foid;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"T301", "Default", true},  {"T301", "  Default ", true}, {" T301 ", "Default", true},
      {"T301", "default", false}, {"T301", "Def", false},       {"T302", "Default", false},
      {"T30", "Default", false},  {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.foid + "' '" + c.name + "'");
    EXPECT_EQ(layoutExists(c.foid, c.name), c.found);
  }
}

// layoutNames lists both records, but load, save and rename reach only record 1. After the rename,
// only record 2 still carries "Default", so the delete removes it and leaves one record.
TEST_F(LayoutRecordsTest, DuplicateKeysReachOnlyTheFirstRecord) {
  const long first = add("T301", "Default", {{"TO1", spec("first")}, {"TT1", "first text"}});
  const long second = add("T301", "Default", {{"TO1", spec("second")}, {"TT1", "second text"}});
  EXPECT_EQ(layoutNames("T301"), (std::vector<std::string>{platform::PadR("Default", 40), platform::PadR("Default", 40)}));

  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  std::string stub;
  ASSERT_TRUE(loadLayout(LayoutDesigner::Ticket, "T301", "Default", alayout, elements, stub));
  EXPECT_EQ(alayout[1], spec("first"));
  EXPECT_EQ(elements.texts[1], "first text");

  // The pointer is set only after loading, once the slots hold the loaded specs that storedSpec
  // falls back to.
  elements.alayout = &alayout;
  alayout[1] = spec("saved");
  ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", "Default", alayout, elements, "L"));
  EXPECT_EQ(field(first, "TO1"), spec("saved"));
  EXPECT_EQ(field(second, "TO1"), spec("second"));

  EXPECT_TRUE(renameLayout("T301", "Default", "Renamed").changed);
  EXPECT_EQ(platform::Trim(field(first, "LODE")), "Renamed");
  EXPECT_EQ(platform::Trim(field(second, "LODE")), "Default");

  const auto update = deleteLayout("T301", "Default");
  EXPECT_TRUE(update.changed);
  EXPECT_EQ(update.names, (std::vector<std::string>{platform::PadR("Renamed", 40)}));
  EXPECT_EQ(count(), 1);
}

// A name not yet stored for this format appends a record. "  Spring  " is trimmed to "Spring" and
// padded to 40, and XTRA takes the stub side given.
TEST_F(LayoutRecordsTest, NewTicketCompositionIsAppendedWithOnlyItsElement) {
  add("T301", "Other", {{"TO3", spec("old")}, {"TT3", "old"}});
  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  elements.alayout = &alayout;
  elements.present = {3};
  elements.texts[3] = "Spring Raffle\r\nFirst prize: a bicycle";
  elements.geometry[3] = spec("block3");
  ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", "  Spring  ", alayout, elements, "R"));

  EXPECT_EQ(count(), 2);
  EXPECT_EQ(field(2, "LODE"), platform::PadR("Spring", 40));
  EXPECT_EQ(field(2, "FOID"), "T301");
  EXPECT_EQ(field(2, "XTRA"), "R");
  EXPECT_EQ(field(2, "TO3"), spec("block3"));
  EXPECT_EQ(field(1, "TO3"), spec("old"));

  // What an independent reader sees: the element and its memo, every other field blank or empty.
  std::string others;
  for (const char* f : {"TO1", "TO2", "TO4", "TO20", "IM1", "TN1", "TN3", "TS1", "TS6", "DE1", "DE10"}) others += std::string(",") + f;
  // The reader joins fields with '|' and writes one line per record. Character values come out
  // trimmed, the CRLF in the memo survives, and TT1, DT1, XSIZ and YSIZ read as None.
  const std::string lines = dbfreadRecords(path("TLAYOUTS.DBF"), "LODE,FOID,XTRA,TO3,TT3,TT1,DT1,XSIZ,YSIZ" + others);
  // Ten separators give eleven empty values, one for each name gathered in others.
  const std::string blanks = "||||||||||";
  EXPECT_EQ(lines, "Other|T301||old Arial 00010 00020 00100 00030|old|None|None|None|None|" + blanks + "\n"
                   "Spring|T301|R|block3 Arial 00010 00020 00100 00030|Spring Raffle\r\nFirst prize: a bicycle|None|None|None|None|" + blanks + "\n");
}

// Removing a block empties its slot and its control. The save then blanks TO2 but leaves the TT2
// memo, and a reload skips slot 2 because its TO field is blank.
TEST_F(LayoutRecordsTest, DeletedTextBlockBlanksItsFieldButKeepsItsMemo) {
  add("T301", "Show", {{"TO1", spec("one")}, {"TT1", "one"}, {"TO2", spec("two")}, {"TT2", "two text"}});
  {
    LayoutSlots alayout(kTicketLayoutSlots);
    FakeElements elements;
    std::string stub;
    ASSERT_TRUE(loadLayout(LayoutDesigner::Ticket, "T301", "Show", alayout, elements, stub));
    elements.alayout = &alayout;
    // The designer deletes text block 2: its control goes and its slot empties.
    alayout[2] = "";
    elements.present = {1};
    ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", "Show", alayout, elements, stub));
  }
  EXPECT_EQ(platform::Trim(field(1, "TO2")), "");
  EXPECT_EQ(field(1, "TT2"), "two text");
  EXPECT_EQ(field(1, "TT1"), "one");

  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  std::string stub;
  ASSERT_TRUE(loadLayout(LayoutDesigner::Ticket, "T301", "Show", alayout, elements, stub));
  EXPECT_EQ(elements.built, std::vector<int>{1});
  EXPECT_EQ(elements.texts.count(2), 0u);
  EXPECT_EQ(alayout[2], "");
}

TEST_F(LayoutRecordsTest, LoadBuildsInDesignerOrder) {
  add("T301", "All", {{"TO1", spec("to1")}, {"TO15", spec("to15")}, {"IM2", spec("im2")}, {"TN3", spec("tn3", 74)},
                      {"TS6", spec("ts6", 74)}, {"DE10", spec("de10", 74)}, {"TT15", "fifteen"}, {"DT10", "ten"},
                      {"XTRA", "B"}});
  LayoutSlots ticket(kTicketLayoutSlots);
  FakeElements t;
  std::string stub;
  ASSERT_TRUE(loadLayout(LayoutDesigner::Ticket, "T301", "All", ticket, t, stub));
  // Build order is not slot order: slot 42 (from TN3) and slot 41 (from DE10, text from DT10) come
  // before text blocks 1 and 15. Block 1 gets an empty text because TT1 was never set.
  EXPECT_EQ(t.built, (std::vector<int>{22, 42, 31, 41, 1, 15}));
  EXPECT_EQ(ticket[42], spec("tn3", 74));
  EXPECT_EQ(t.texts[15], "fifteen");
  EXPECT_EQ(t.texts[41], "ten");
  EXPECT_EQ(t.texts[1], "");
  EXPECT_EQ(stub, "B");

  // The auction designer never reads TO11-TO20, TN3 or TS1-TS6, and gives a text block its text
  // only when the control built takes one.
  add("AU01", "Card", {{"TO1", spec("to1")}, {"TT1", "one"}, {"TO15", spec("to15")}, {"TN3", spec("tn3", 74)},
                       {"TN2", spec("tn2", 74)}, {"DE1", spec("de1", 74)}, {"DT1", "desc"}, {"XTRA", "B"}});
  LayoutSlots auction(kAuctionLayoutSlots);
  FakeElements a;
  // Auction slots differ: DE1 lands in 32 with its DT1 text, TO1 in 1 and TN2 in 25, while TO15
  // and TN3 build nothing. The stored "B" becomes "L".
  a.multiLine = false;
  ASSERT_TRUE(loadLayout(LayoutDesigner::Auction, "AU01", "Card", auction, a, stub));
  EXPECT_EQ(a.built, (std::vector<int>{32, 1, 25}));
  EXPECT_EQ(a.texts.count(1), 0u);
  EXPECT_EQ(a.texts[32], "desc");
  EXPECT_EQ(stub, "L");

  LayoutSlots none(kTicketLayoutSlots);
  FakeElements n;
  // An unknown name, an empty format id and a blank name all fail before any control is built.
  EXPECT_FALSE(loadLayout(LayoutDesigner::Ticket, "T301", "Missing", none, n, stub));
  EXPECT_FALSE(loadLayout(LayoutDesigner::Ticket, "", "All", none, n, stub));
  EXPECT_FALSE(loadLayout(LayoutDesigner::Ticket, "T301", "   ", none, n, stub));
  EXPECT_TRUE(n.built.empty());
}

// Tickets keep "B", "R" and "L"; auctions keep only "R" and "L". Every other value, including
// lowercase and blank, gives "L".
TEST(StubSide, TicketAndAuctionRules) {
  struct Case {
    const char* xtra;
    const char* ticket;
    const char* auction;
  };
  const Case cases[] = {
      {"B", "B", "L"}, {"R", "R", "R"}, {"L", "L", "L"}, {" ", "L", "L"},
      {"", "L", "L"},  {"r", "L", "L"}, {"X", "L", "L"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.xtra + "'");
    EXPECT_EQ(ticketStubSide(c.xtra), c.ticket);
    EXPECT_EQ(auctionStubSide(c.xtra), c.auction);
  }
}

// The auction save writes the changed TT1 and the "L" side that load mapped from "B". Ticket-only
// fields such as TO11 to TO20, TN3 and TS1 to TS6 keep their stored values.
TEST_F(LayoutRecordsTest, AuctionSaveLeavesTheFieldsItDoesNotUse) {
  std::map<std::string, std::string> stored{{"TO1", spec("to1")}, {"TT1", "one"}, {"TO11", spec("to11")}, {"TT11", "eleven"},
                                            {"TO20", spec("to20")}, {"TT20", "twenty"}, {"TN3", spec("tn3", 74)},
                                            {"TS1", spec("ts1", 74)}, {"TS6", spec("ts6", 74)}, {"XTRA", "B"}};
  add("AU01", "Card", stored);
  LayoutSlots alayout(kAuctionLayoutSlots);
  FakeElements elements;
  elements.alayout = &alayout;
  std::string stub;
  ASSERT_TRUE(loadLayout(LayoutDesigner::Auction, "AU01", "Card", alayout, elements, stub));
  elements.present = {1};
  elements.texts[1] = "changed";
  ASSERT_TRUE(saveLayout(LayoutDesigner::Auction, "AU01", "Card", alayout, elements, stub));

  EXPECT_EQ(field(1, "TT1"), "changed");
  EXPECT_EQ(field(1, "XTRA"), "L");
  for (const char* f : {"TO11", "TT11", "TO20", "TT20", "TN3", "TS1", "TS6"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(field(1, f), stored[f]);
  }
}

TEST_F(LayoutRecordsTest, ListRenameAndDeleteWorkOnOneFormat) {
  add("T301", "Raffle");
  add("T302", "Raffle");
  add("T301", "Gala", {{"TO1", spec("gala")}, {"TT1", "Gala night"}});
  // Names come in record order and only for an exact format id, so "T30" lists nothing.
  EXPECT_EQ(layoutNames("T301"), (std::vector<std::string>{platform::PadR("Raffle", 40), platform::PadR("Gala", 40)}));
  EXPECT_EQ(layoutNames("T30").size(), 0u);
  EXPECT_EQ(layoutNames("T302").size(), 1u);

  // Rename changes LODE only.
  const auto renamed = renameLayout("T301", "Gala", "  Gala 2026 ");
  EXPECT_TRUE(renamed.changed);
  EXPECT_EQ(renamed.names, (std::vector<std::string>{platform::PadR("Raffle", 40), platform::PadR("Gala 2026", 40)}));
  EXPECT_EQ(field(3, "FOID"), "T301");
  EXPECT_EQ(field(3, "TO1"), spec("gala"));
  EXPECT_EQ(field(3, "TT1"), "Gala night");
  EXPECT_FALSE(renameLayout("T302", "Gala", "x").changed);

  // Delete removes the record from the file; the last one of a format leaves an empty list.
  EXPECT_FALSE(deleteLayout("T301", "Missing").changed);
  EXPECT_TRUE(deleteLayout("T301", "Raffle").changed);
  const auto last = deleteLayout("T301", "Gala 2026");
  EXPECT_TRUE(last.changed);
  EXPECT_TRUE(last.names.empty());
  // RECCOUNT dropping to 1 shows the record is gone from the file, not only marked.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(dbfreadRecords(path("TLAYOUTS.DBF"), "FOID,LODE"), "T302|Raffle\n");
}

// Present controls are saved from storedSpec and absent ones from their slot, and neither path
// writes back into alayout.
TEST_F(LayoutRecordsTest, SaveWritesStoredSpecsAndLeavesTheSlotsAsTheyWere) {
  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  elements.alayout = &alayout;
  alayout[1] = spec("working");
  alayout[24] = spec("number", 74);
  elements.present = {1};
  elements.geometry[1] = spec("stored");
  ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", "Show", alayout, elements, "L"));
  EXPECT_EQ(field(1, "TO1"), spec("stored"));
  EXPECT_EQ(field(1, "TN1"), spec("number", 74));  // absent: the slot as it is
  EXPECT_EQ(alayout[1], spec("working"));
}

// Text the table's code page cannot hold, and an empty name, are refused before anything is
// written; a rename to such a name changes nothing.
TEST_F(LayoutRecordsTest, UnstorableTextAndEmptyNamesWriteNothing) {
  add("T301", "Gala", {{"TO1", spec("gala")}});
  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  elements.alayout = &alayout;
  alayout[1] = spec("one");

  // An empty result means every character fits the code page; otherwise the result is the
  // character that does not fit.
  EXPECT_EQ(unstorableCharacter("Caf\u00e9 \u20ac"), "");
  EXPECT_EQ(unstorableCharacter("Concert \u266B"), "\u266B");

  EXPECT_FALSE(saveLayout(LayoutDesigner::Ticket, "T301", "Concert \u266B", alayout, elements, "L"));
  EXPECT_FALSE(saveLayout(LayoutDesigner::Ticket, "T301", "   ", alayout, elements, "L"));
  elements.present = {1};
  elements.texts[1] = "Win a prize \U0001F600";
  // where names the part holding the refused text, here text block 1, whose element text holds an
  // emoji.
  EXPECT_EQ(unstorableLayoutText(LayoutDesigner::Ticket, "Show", alayout, elements).where, "text block 1");
  EXPECT_FALSE(saveLayout(LayoutDesigner::Ticket, "T301", "Show", alayout, elements, "L"));
  // One record means none of the refused saves appended anything.
  EXPECT_EQ(count(), 1);

  EXPECT_FALSE(renameLayout("T301", "Gala", "Concert \u266B").changed);
  EXPECT_FALSE(renameLayout("T301", "Gala", "  ").changed);
  EXPECT_EQ(field(1, "LODE"), platform::PadR("Gala", 40));
}

// A 45-character name is stored as its first 40. The second save finds that record instead of
// appending, and layoutExists cuts the lookup key the same way.
TEST_F(LayoutRecordsTest, LongNameIsCutToWhatTheFieldHolds) {
  const std::string longName(45, 'N');
  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", longName, alayout, elements, "L"));
  ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, "T301", longName, alayout, elements, "L"));
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(layoutExists("T301", longName));
  EXPECT_EQ(field(1, "LODE"), std::string(40, 'N'));
}

TEST_F(LayoutRecordsTest, MissingTableReadsAndWritesNothing) {
  // This removes every file in the folder, the table included.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(entry.path());
  LayoutSlots alayout(kTicketLayoutSlots);
  FakeElements elements;
  std::string stub = "R";
  EXPECT_FALSE(loadLayout(LayoutDesigner::Ticket, "T301", "Default", alayout, elements, stub));
  EXPECT_FALSE(saveLayout(LayoutDesigner::Ticket, "T301", "Default", alayout, elements, "L"));
  EXPECT_TRUE(layoutNames("T301").empty());
  // Failures are reported through the engine's error messages, and the failed save does not
  // recreate the table.
  EXPECT_FALSE(errors.empty());
  EXPECT_FALSE(std::filesystem::exists(path("TLAYOUTS.DBF")));
}

}  // namespace
