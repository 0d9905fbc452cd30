// A user builds a raffle ticket and a theater ticket from empty layouts with the mouse, the
// popups and the toolbar, saves them, opens them again and finds them as they were; python3-dbf
// reads the same elements from the composition table. With $ADMITRON_SHOTS set, pictures of the
// finished tickets go there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <map>

#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {
// What one element looks like on the canvas and in its slot.
struct Element {
  BoundingBox box;
  std::string font;  // characters 1-51
  std::string tail;  // characters 72 on
  std::string text;  // a text block's or a description's text
};

class EditingSession : public designertest::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    shellArea(1200, 1200);
  }

  QWidget* canvas() const { return w->canvas(); }
  // Events go to the top-level window as the window system sends them, so they reach the
  // widget under the pointer (the canvas through disabled element controls) and a second
  // press makes the double-click.
  QWindow* screen() const { return canvas()->window()->windowHandle(); }
  QPoint at(Point p) const {
    return screen()->mapFromGlobal(canvas()->mapToGlobal(toQtPoint(p, canvas()->height())));
  }

  // The user's hand: real mouse events on the designer's canvas.
  void rightClick(Point p, int item) {
    seam::choosePopupItem(item);
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(p));
  }
  void doubleClick(Point p) { QTest::mouseDClick(screen(), Qt::LeftButton, {}, at(p)); }
  void drag(Point from, Point to) {
    QTest::mousePress(screen(), Qt::LeftButton, {}, at(from));
    QTest::mouseMove(screen(), at(Point{(from.x + to.x) / 2, (from.y + to.y) / 2}));
    QTest::mouseMove(screen(), at(to));
    QTest::mouseRelease(screen(), Qt::LeftButton, {}, at(to));
  }
  void toolbar(int id) { shell->TOOLBAR()->CLICK(id); }
  // Text mode: click into a text block and type.
  void type(MULTILINE* block, const QString& text) {
    const QWidget* edit = block->widget();
    QTest::mouseClick(screen(), Qt::LeftButton, {},
                      screen()->mapFromGlobal(edit->mapToGlobal(edit->rect().center())));
    QTest::keyClicks(block->widget(), text);
  }
  void picture(const std::string& name, QColor colour) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path(name).string()), "BMP"));
  }

  std::map<int, Element> elements() const {
    std::map<int, Element> out;
    for (int slot = 1; slot <= kTicketLayoutSlots; ++slot) {
      Control* c = w->elementControl(slot);
      if (!c) continue;
      Element e{c->BOUNDINGBOX(), specPart(w->ALAYOUT[slot], 1, 51), specPart(w->ALAYOUT[slot], 72, 3), {}};
      if (auto* block = dynamic_cast<MULTILINE*>(c)) e.text = block->CAPTION();
      if (auto* desc = dynamic_cast<DECONTROL*>(c)) e.text = desc->CTEXT;
      out[slot] = e;
    }
    return out;
  }

  void save(const std::string& name) {
    answerSave(name);
    toolbar(13115);
    ASSERT_FALSE(w->LCHANGE);
  }
  // Closes the designer and opens the layout again.
  void reopen(const std::string& arg, const std::string& name) {
    w->DESTROY();
    designertest::flushEvents();
    TICKETLAYOUTNAME() = name;
    w = open(arg, clickOpen);
    ASSERT_NE(w, nullptr);
  }

  // The record's fields as python3-dbf reads them, found by format id and name.
  std::map<std::string, std::string> record(const std::string& formatId, const std::string& name) {
    const std::string script =
        "import sys, dbf\n"
        "t = dbf.Table(sys.argv[1], codepage='cp1252'); t.open(dbf.READ_ONLY)\n"
        "for r in t:\n"
        "    if dbf.is_deleted(r) or r['foid'] != sys.argv[2] or r['lode'].strip() != sys.argv[3]: continue\n"
        "    for f in t.field_names:\n"
        "        v = r[f]\n"
        "        v = v if isinstance(v, str) else ('' if v is None else str(v))\n"
        "        sys.stdout.write(f.upper() + '=' + v.replace('\\r\\n', '|') + '\\n')\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", QString::fromStdString(script), QString::fromStdString(path("TLAYOUTS.DBF").string()),
                                 QString::fromStdString(formatId), QString::fromStdString(name)});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::map<std::string, std::string> fields;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      const int eq = line.indexOf('=');
      fields[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return fields;
  }

  // The field of a slot and the spec it must hold: stored form, blank-padded numbers.
  static std::string fieldOf(int slot) {
    if (slot <= 20) return "TO" + std::to_string(slot);
    if (slot <= 23) return "IM" + std::to_string(slot - 20);
    if (slot == 24 || slot == 25) return "TN" + std::to_string(slot - 23);
    if (slot == 42) return "TN3";
    if (slot <= 31) return "TS" + std::to_string(slot - 25);
    return "DE" + std::to_string(slot - 31);
  }
  static std::string stored(const Element& e) {
    auto n = [](int v) { return platform::PadL(std::to_string(v), 5); };
    return e.font + n(e.box.origin.x - 20) + n(e.box.origin.y - 20) + n(e.box.size.width) + n(e.box.size.height) +
           e.tail;
  }

  // Compares what was built with the reopened designer and with the table, field by field.
  void expectSameAfterReopen(const std::map<int, Element>& built, const std::string& formatId, const std::string& name,
                             const std::string& stub) {
    const auto loaded = elements();
    ASSERT_EQ(loaded.size(), built.size());
    for (const auto& [slot, e] : built) {
      SCOPED_TRACE(slot);
      ASSERT_TRUE(loaded.count(slot));
      const Element& l = loaded.at(slot);
      EXPECT_EQ(l.box, e.box);
      EXPECT_EQ(l.font, e.font);
      EXPECT_EQ(l.tail, e.tail);
      EXPECT_EQ(l.text, e.text);
    }
    EXPECT_EQ(w->CSTUB, stub);
    auto fields = record(formatId, name);
    ASSERT_FALSE(fields.empty()) << "no record " << formatId << " " << name;
    for (int slot = 1; slot <= kTicketLayoutSlots; ++slot) {
      SCOPED_TRACE(fieldOf(slot));
      const auto it = built.find(slot);
      if (it == built.end()) {
        EXPECT_EQ(platform::Trim(fields[fieldOf(slot)]), "");
        continue;
      }
      EXPECT_EQ(platform::RTrim(fields[fieldOf(slot)]), platform::RTrim(stored(it->second)));
      if (slot <= 20) EXPECT_EQ(fields["TT" + std::to_string(slot)], it->second.text);
      if (slot >= 32 && slot <= 41) EXPECT_EQ(fields["DT" + std::to_string(slot - 31)], it->second.text);
    }
    EXPECT_EQ(fields["XTRA"], stub);
  }

  // The selected description's text, through its popup and the edit dialog.
  void describe(Point p, const std::string& text) {
    seam::driveDialog([text](DIALOGWINDOW& d) {
      d.setText(100, text);
      d.clickButton(102);
    }, "EditDesc");
    rightClick(p, 9128);
  }

  // Pictures in select and preview mode; the save from the toolbar; the designer closed and the
  // layout opened again; then the comparison.
  void saveReopenAndCompare(const std::string& tag, std::size_t count, const std::string& arg, const std::string& name,
                            const std::string& stub) {
    shoot("session_" + tag + "_select");
    toolbar(13123);
    shoot("session_" + tag + "_preview");
    const auto built = elements();
    EXPECT_EQ(built.size(), count);
    save(name);
    reopen(arg, name);
    expectSameAfterReopen(built, arg.substr(0, 4), name, stub);
  }

  void shoot(const std::string& name) {
    const char* folder = std::getenv("ADMITRON_SHOTS");
    if (!folder) return;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    shell->widget()->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  TICKETS* w = nullptr;
};

}  // namespace

TEST_F(EditingSession, ARaffleTicketFromAnEmptyLayout) {
  picture("logo.bmp", QColor(30, 90, 200));
  w = open("T3012");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->LEDLAY);

  // A text block, stretched wider and taller by its handles.
  rightClick({320, 300}, 25701);
  ASSERT_TRUE(w->OEDIT[1]);
  doubleClick({330, 310});
  ASSERT_EQ(w->OSELEDIT, w->OEDIT[1]);
  drag({371, 326}, {571, 326});  // the right handle
  drag({446, 351}, {446, 371});  // the top handle, now at the middle of the wider frame
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX(), (BoundingBox{{320, 300}, {250, 70}}));

  // A number field, moved; a number field on the stub, turned and Roman.
  rightClick({700, 100}, 25703);
  doubleClick({720, 120});
  drag({720, 120}, {760, 140});
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX().origin, (Point{740, 120}));
  rightClick({120, 150}, 25704);
  doubleClick({130, 160});
  ASSERT_EQ(w->OSELEDIT, w->OTN[2]);
  rightClick({130, 160}, 2025);
  EXPECT_TRUE(w->OTN[2]->LROMAN);

  // A description with its text, left-aligned.
  rightClick({320, 120}, 25707);
  doubleClick({330, 130});
  ASSERT_EQ(w->OSELEDIT, w->ODE[1]);
  describe({330, 130}, "Draw: May 1st");
  rightClick({330, 130}, 9131);
  drag({371, 146}, {471, 146});  // wider, by its right handle
  EXPECT_EQ(w->ODE[1]->BOUNDINGBOX(), (BoundingBox{{320, 120}, {150, 50}}));

  // A picture with its file.
  rightClick({600, 250}, 25700);
  doubleClick({610, 260});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[1]);
  seam::driveDialog([](DIALOGWINDOW& d) {
    auto* list = d.control<LISTBOX>(100);
    list->CURRENTITEMNO(list->FINDITEM("logo.bmp", true));
    d.clickButton(102);
  }, "DlgImages");
  rightClick({610, 260}, 25728);
  EXPECT_EQ(w->ALAYOUT[21].substr(0, 8), "logo.bmp");

  // The text typed in text mode; then the block duplicated below itself.
  toolbar(13122);
  ASSERT_TRUE(w->LTEDIT);
  type(w->OEDIT[1], "Spring Raffle");
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "Spring Raffle");
  toolbar(13121);
  ASSERT_TRUE(w->LEDLAY);
  doubleClick({330, 310});
  ASSERT_EQ(w->OSELEDIT, w->OEDIT[1]);
  rightClick({330, 310}, 22640);
  shoot("session_duplicate_pending");
  drag({330, 310}, {330, 200});
  ASSERT_TRUE(w->OEDIT[2]);
  EXPECT_EQ(w->OEDIT[2]->BOUNDINGBOX(), (BoundingBox{{320, 190}, {250, 70}}));
  toolbar(13122);
  type(w->OEDIT[2], "Admit one");
  EXPECT_EQ(w->OEDIT[2]->CAPTION(), "Admit one");
  toolbar(13121);

  // The stub goes to the right.
  rightClick({880, 380}, 25723);
  EXPECT_EQ(w->CSTUB, "R");
  doubleClick({330, 310});
  saveReopenAndCompare("raffle", 6, "T3012", "Session Raffle", "R");
}

TEST_F(EditingSession, ATheaterTicketFromAnEmptyLayout) {
  w = open("T6012");
  ASSERT_NE(w, nullptr);
  const int top = w->NTOPY;

  // Section, row and seat; a number field is no longer offered.
  rightClick({300, top - 150}, 25712);
  rightClick({400, top - 150}, 25717);
  rightClick({500, top - 150}, 25722);
  EXPECT_TRUE(w->OTS[1] && w->OTS[2] && w->OTS[3]);
  EXPECT_EQ(w->ALAYOUT[27].substr(71), "CLA");
  EXPECT_EQ(w->ALAYOUT[28].substr(71), "CRS");
  rightClick({600, top - 150}, 25703);
  EXPECT_FALSE(w->OTN[1]);

  // The section field moved and made wider; the seat field right-aligned in a new font.
  doubleClick({310, top - 140});
  ASSERT_EQ(w->OSELEDIT, w->OTS[1]);
  drag({310, top - 140}, {290, top - 120});
  const BoundingBox section = w->OTS[1]->BOUNDINGBOX();
  drag({section.right() + 1, section.origin.y + 26}, {section.right() + 61, section.origin.y + 26});
  EXPECT_EQ(w->OTS[1]->BOUNDINGBOX().size, (Dimension{110, 50}));
  doubleClick({510, top - 140});
  ASSERT_EQ(w->OSELEDIT, w->OTS[3]);
  seam::answerFontDialog([](FontChoice& c) {
    c.face = "Courier New";
    c.sizeTenths = 120;
    c.height = -16;
    c.weight = 700;
    return true;
  });
  rightClick({510, top - 140}, 2024);
  rightClick({510, top - 140}, 2027);
  EXPECT_EQ(w->ALAYOUT[28].substr(71), "RRS");

  // A title block and a description.
  rightClick({300, top - 60}, 25701);
  toolbar(13122);
  type(w->OEDIT[1], "Evening Performance");
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "Evening Performance");
  toolbar(13121);
  const BoundingBox title = w->OEDIT[1]->BOUNDINGBOX();
  doubleClick({title.origin.x + 10, title.origin.y + 10});
  drag({title.right() + 1, title.origin.y + 26}, {title.right() + 201, title.origin.y + 26});
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX().size, (Dimension{250, 50}));
  rightClick({300, 100}, 25708);
  doubleClick({310, 110});
  ASSERT_EQ(w->OSELEDIT, w->ODE[1]);
  describe({310, 110}, "Balcony");
  saveReopenAndCompare("theater", 5, "T6012", "Session Theater", "L");
}
