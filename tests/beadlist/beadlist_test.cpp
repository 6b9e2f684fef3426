// The Beadlist chain: cursor states, wrapping, exact heap blocks, disposal and its operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "beadlist/item_list.h"
#include "beadlist/line_item.h"
#include "beadlist/startup.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// Checks the item chain on a simulated machine, using its free heap bytes as the main evidence of
// what was allocated and given back. The fixture builds the machine and makes it current for the
// test body, so items, text blocks and lists all come out of its heap. Derived fixtures change
// only the heap size. The program tests instead pass a function to a machine's Run and then read
// the exit code, the text and the cursor.
class BeadlistTest : public ::testing::Test {
 protected:
  explicit BeadlistTest(uint32_t heap_bytes = kRealModeHeapBytes) : tm_(25, heap_bytes) {}
  // A failed allocation is recorded but the null is still returned, since a fatal assertion cannot
  // be used in a function that returns a value.
  LineItem* Line(const std::string& text) {
    LineItem* item = LineItem::New(ShortStr(text));
    EXPECT_NE(item, nullptr) << text;
    return item;
  }
  // A list holding lines "1" to "n", in order.
  ItemList* ListOf(int n, std::vector<ListItem*>* items) {
    // New leaves the cursor at Head and Add moves it onto the new item, so plain Adds append in
    // order. The cursor ends on item n, and a walk has to begin with First.
    ItemList* list = ItemList::New();
    for (int i = 1; i <= n; ++i) {
      LineItem* item = Line(std::to_string(i));
      list->Add(item);
      items->push_back(item);
    }
    return list;
  }

  TestMachine tm_;
  // Must stay declared after tm_: it is built from tm_'s machine, and members are destroyed in
  // reverse order, so the scope ends while the machine still exists.
  MachineScope scope_{*tm_.machine};
};

TEST_F(BeadlistTest, CursorStatesOfANewList) {
  ItemList* list = ItemList::New();
  ASSERT_NE(list->Head(), nullptr);
  EXPECT_EQ(list->Current(), list->Head()) << "at Head after Init";
  EXPECT_EQ(list->Head()->GetNext(), nullptr);
  EXPECT_EQ(list->Head()->Ops(), &ListItem::kOps) << "the head is a plain item";
  list->First();
  EXPECT_EQ(list->Current(), nullptr) << "First on an empty list";
  EXPECT_EQ(list->Next(), nullptr) << "Next from nil on an empty list stays nil";
  EXPECT_EQ(list->Current(), nullptr);
}

TEST_F(BeadlistTest, AddPutsTheItemAfterTheCursorAndMovesOntoIt) {
  ItemList* list = ItemList::New();
  LineItem* one = Line("one");
  list->Add(one);
  EXPECT_EQ(list->Current(), one);
  EXPECT_EQ(list->Head()->GetNext(), one);
  EXPECT_EQ(one->GetNext(), nullptr);
  LineItem* two = Line("two");
  list->Add(two);
  EXPECT_EQ(one->GetNext(), two) << "appends in call order";
  // Insertion after a cursor that stands in the middle.
  list->First();
  LineItem* between = Line("between");
  list->Add(between);
  EXPECT_EQ(one->GetNext(), between);
  EXPECT_EQ(between->GetNext(), two);
  EXPECT_EQ(list->Current(), between);
}

TEST_F(BeadlistTest, NextVisitsEveryItemThenNilThenWraps) {
  // With n = 1 the inner loop makes no call, so the first Next after First already has to give
  // nil.
  for (int n : {1, 2, 5}) {
    std::vector<ListItem*> items;
    ItemList* list = ListOf(n, &items);
    list->First();
    ASSERT_EQ(list->Current(), items[0]) << n;
    for (int i = 1; i < n; ++i) EXPECT_EQ(list->Next(), items[i]) << n << " items, call " << i;
    EXPECT_EQ(list->Next(), nullptr) << n << " items: nil after the last";
    EXPECT_EQ(list->Current(), nullptr);
    EXPECT_EQ(list->Next(), items[0]) << n << " items: wraps to the first";
    EXPECT_EQ(list->Current(), items[0]);
  }
}

TEST_F(BeadlistTest, LineTextBlocksAreExactlyLengthPlusOne) {
  struct Case {
    int length;
  };
  for (Case c : {Case{0}, Case{1}, Case{255}}) {
    std::string text(c.length, 'x');
    uint32_t before = FreeMemory();
    LineItem* item = Line(text);
    ASSERT_NE(item, nullptr);
    // The text block is a length byte plus the characters: 1 byte for the empty line, 256 for 255
    // characters, the largest length that byte can hold.
    EXPECT_EQ(before - FreeMemory(), sizeof(LineItem) + c.length + 1) << c.length;
    EXPECT_EQ(item->TextBlock()[0], c.length);
    EXPECT_EQ(item->GetText().Str(), text);
    Dispose(item);
    EXPECT_EQ(FreeMemory(), before) << "item and text block given back, " << c.length;
  }
  EXPECT_EQ(sizeof(LineItem), 3 * sizeof(void*)) << "method table, Next and Text";
  EXPECT_EQ(sizeof(ListItem), 2 * sizeof(void*)) << "method table and Next";
}

class SmallHeapBeadlistTest : public BeadlistTest {
 protected:
  SmallHeapBeadlistTest() : BeadlistTest(100) {}
};

TEST_F(SmallHeapBeadlistTest, ALineItemTheHeapCannotHoldIsNotCreated) {
  // Room for the item but not for its text block, then not even for the item.
  EXPECT_EQ(LineItem::New(ShortStr(std::string(90, 'x'))), nullptr);
  EXPECT_EQ(FreeMemory(), 100u) << "nothing kept";
  void* filler = GetBlock(90);
  EXPECT_EQ(LineItem::New(ShortStr("x")), nullptr);
  EXPECT_EQ(FreeMemory(), 10u);
  FreeBlock(filler, 90);
  // 24 + 71 = 95 of the 100 bytes, so this succeeds only if the filler and the failed attempts
  // left nothing allocated.
  EXPECT_NE(LineItem::New(ShortStr(std::string(70, 'x'))), nullptr);
}

class BigHeapBeadlistTest : public BeadlistTest {
 protected:
  // The long chain takes about 11.5 million bytes with 8-byte pointers.
  BigHeapBeadlistTest() : BeadlistTest(64u << 20) {}
};

TEST_F(BigHeapBeadlistTest, DisposingTheHeadFreesALongChainWithoutNesting) {
  const uint32_t start = FreeMemory();
  ItemList* list = ItemList::New();
  const uint32_t empty_list = FreeMemory();
  // Large enough that a disposal calling itself for each next item would nest 400000 calls deep.
  constexpr int kItems = 400000;
  for (int i = 0; i < kItems; ++i) {
    // Plain items between the lines: each disposed through its own Done.
    ListItem* item = i % 7 == 0 ? ListItem::New() : Line(std::to_string(i));
    list->Add(item);
  }
  // Shows that the chain really took memory, without which the equality below would prove little.
  ASSERT_LT(FreeMemory(), empty_list - kItems * sizeof(ListItem));
  Dispose(list->Head());
  // Head is disposed along with the items, so only the ItemList block itself remains.
  EXPECT_EQ(FreeMemory(), start - sizeof(ItemList)) << "every item and text block freed";
}

TEST_F(BeadlistTest, DoneOfAnItemDisposesOnlyTheItemsAfterIt) {
  std::vector<ListItem*> items;
  ItemList* list = ListOf(3, &items);
  (void)list;
  uint32_t before = FreeMemory();
  Dispose(items[1]);  // items 2 and 3
  // The 2 is the text block of a one-digit line: its length byte and one character.
  EXPECT_EQ(FreeMemory() - before, 2 * (sizeof(LineItem) + 2));
}

// Print and the start-up run inside programs: their effects are console output and exit codes.
void PrintHead() {
  ItemList::New()->Head()->Print();
}
void PrintLines() {
  LineItem::New(ShortStr("first line"))->Print();
  LineItem::New(ShortStr(""))->Print();
  LineItem::New(ShortStr("third"))->Print();
}

TEST(BeadlistProgram, PrintOnAPlainItemStopsWith211) {
  TestMachine tm;
  EXPECT_EQ(tm.Run(Program{"T", kRealModeHeapBytes, {}, &PrintHead}), 211);
  EXPECT_EQ(tm.PlainText(), "Runtime error 211\n");
}

TEST(BeadlistProgram, PrintOnALineItemWritesItsLineAndALineEnd) {
  TestMachine tm;
  EXPECT_EQ(tm.Run(Program{"T", kRealModeHeapBytes, {}, &PrintLines}), 0);
  EXPECT_EQ(tm.PlainText(), "first line\n\nthird\n");
  // Three line ends from row 1 leave the cursor on row 4; the empty line counts too.
  EXPECT_EQ(tm.machine->screen.CursorRow(), 4);
}

TEST(BeadlistProgram, StartUpWritesTheBannerLineInTheStartColour) {
  TestMachine tm;
  // The program body is empty, so everything on the screen comes from the start-up routine.
  EXPECT_EQ(tm.Run(Program{"T", kRealModeHeapBytes, {&BeadlistStartUp}, [] {}}), 0);
  // The first 33 columns are exactly the banner's length, with \xFE as one character.
  EXPECT_EQ(tm.RowText(1).substr(0, 33), "The \xFEVorn Beadlist UNIT v1.01b...");
  EXPECT_EQ(tm.Attr(1, 1), 7);
  EXPECT_EQ(tm.machine->screen.CursorRow(), 2);
  EXPECT_EQ(tm.machine->screen.CursorColumn(), 1);
}

}  // namespace
}  // namespace vorn
