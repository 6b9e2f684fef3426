// The in-memory index on items made by hand: it finds texts from a given item on, wrapping to
// the start, and it serves only items appended in the order they stand on the heap.
#include "lintar/line_index.h"

#include <gtest/gtest.h>

#include "engine/dos/program.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"
#include "lintar/line_key.h"

namespace vorn {
namespace {

const LineHash kHash(uint64_t{1});

std::optional<LineIndex::Match> Find(const LineIndex& index, const char* text,
                                     const LineItem* from) {
  return index.FindFrom(ShortStr(text), kHash.Of(text, true), from);
}

// Exits with the number of the first check that fails.
void IndexedItems() {
  LineItem* a = LineItem::New(ShortStr("alpha"));
  LineItem* b = LineItem::New(ShortStr("beta"));
  LineItem* c = LineItem::New(ShortStr("alpha"));
  LineIndex index;
  index.Reset(true, kHash);
  for (LineItem* item : {a, b, c}) index.Append(item);
  index.Build();
  if (!index.Serves() || index.Size() != 3) ExitProgram(1);
  auto m = Find(index, "alpha", b);
  if (!m || m->item != c || m->wrapped) ExitProgram(2);
  m = Find(index, "beta", c);
  if (!m || m->item != b || !m->wrapped) ExitProgram(3);
  if (Find(index, "gamma", a)) ExitProgram(4);
  // Appended against their order on the heap: the index gives up and holds nothing.
  index.Reset(true, kHash);
  for (LineItem* item : {a, c, b}) index.Append(item);
  index.Build();
  if (index.Serves() || index.Size() != 3) ExitProgram(5);
}

TEST(LineIndexTest, FindsFromAnItemAndServesOnlyItemsInHeapOrder) {
  TestMachine tm(25, 100000);
  EXPECT_EQ(tm.Run(Program{"INDEX", 100000, {}, IndexedItems}), 0);
}

}  // namespace
}  // namespace vorn
